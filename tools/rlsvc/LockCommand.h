// `rlsvc lock CHANNEL`: holds the lock on a channel's download folder, so that no update of any
// process of the product touches it, until Ctrl+C or the timeout. A directory lock lives as long
// as its holder, so there is no separate unlock: the lock goes when this command ends.
#pragma once

#include <string>

#include "Output.h"
#include "Product.h"

namespace rlsvc {

int HoldChannelLock(const OpenProduct& product, const Output& output, const std::string& channel,
                    unsigned long holdSeconds);

}  // namespace rlsvc
