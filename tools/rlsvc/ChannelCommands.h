// `rlsvc channels`, `show` and `set`: the settings of the product's channels.
#pragma once

#include <string>

#include "Output.h"
#include "Product.h"

namespace rlsvc {

int ListChannels(const OpenProduct& product, const Output& output);
int ShowChannel(const OpenProduct& product, const Output& output, const std::string& channel);
int SetChannel(const OpenProduct& product, const Output& output, const std::string& channel,
               const std::string& setting, const std::string& value);

// The channel as the product's list names it (channel names do not count case), with its service
// object; kExitOk, or kExitUsage after reporting a channel the product does not have.
int FindChannel(const OpenProduct& product, const Output& output, const std::string& channel,
                std::string* listed, rlu::ComPtr<IService>* service);

}  // namespace rlsvc
