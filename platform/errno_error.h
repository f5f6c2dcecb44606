#pragma once
// The calling thread's errno as an error code, for the POSIX calls behind the
// platform services.

#include <cerrno>
#include <system_error>

namespace morvi::platform {

[[nodiscard]] inline std::error_code errnoError() { return {errno, std::generic_category()}; }

}  // namespace morvi::platform
