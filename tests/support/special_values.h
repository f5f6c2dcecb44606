#pragma once
// The non-finite doubles that tests feed to validation, written once so that
// tests compiled together share them.

#include <limits>

namespace morvi::test {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace morvi::test
