#pragma once
#include <string>

namespace morvi::platform {

// The machine's host name (gethostname); empty when it cannot be read.
std::string computerName();

}  // namespace morvi::platform
