#pragma once

// The profiles every extrusion benchmark runs on, the same for the kernel
// and the reference library: a regular 512-gon of radius 50, and a closed
// cubic spline through 200 control points on a wavy ring (its first and
// last control point coincide), clamped uniform knots over [0, 1].

#include <vector>

#include "geometry/primitives/parameter_point2.h"

namespace morvi::bench {

inline constexpr double kExtrusionDepth = 20.0;

[[nodiscard]] std::vector<geometry::ParameterPoint2> regularPolygonPoints(std::size_t sides);
[[nodiscard]] std::vector<geometry::ParameterPoint2> wavyRingControls(std::size_t count);

}  // namespace morvi::bench
