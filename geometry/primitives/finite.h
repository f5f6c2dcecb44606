#pragma once

#include <bit>
#include <cstdint>

#include "geometry/primitives/geometry_error.h"

namespace morvi::geometry {

// Decided on the exponent bits so that the answer does not depend on
// floating-point compiler flags.
[[nodiscard]] inline bool isFinite(double value) noexcept {
    return ((std::bit_cast<std::uint64_t>(value) >> 52) & 0x7ffU) != 0x7ffU;
}

inline void requireFinite(double x, double y, double z) {
    if (!isFinite(x) || !isFinite(y) || !isFinite(z)) detail::throwNonFiniteCoordinates();
}

// One value of a running computation; throws the coordinate message when it
// left the finite range.
inline double checkedValue(double value) {
    if (!isFinite(value)) detail::throwNonFiniteCoordinates();
    return value;
}

}  // namespace morvi::geometry
