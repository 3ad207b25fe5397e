// `rlsvc describe`: what the type library of the registered service manager says.
#pragma once

#include "Output.h"

namespace rlsvc {

int Describe(const Output& output);

}  // namespace rlsvc
