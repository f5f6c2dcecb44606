#pragma once

// One full turn in radians. Angular domains, seam lifts and periodic
// parameters all wrap by this one value, so it is written once.

#include <numbers>

namespace morvi::geometry {

inline constexpr double twoPi = 2.0 * std::numbers::pi;

}  // namespace morvi::geometry
