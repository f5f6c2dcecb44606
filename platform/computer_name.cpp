#include "platform/computer_name.h"

#include <limits.h>
#include <unistd.h>

namespace morvi::platform {

std::string computerName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return std::string(buffer);
}

}  // namespace morvi::platform
