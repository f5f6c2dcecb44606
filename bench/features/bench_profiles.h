#pragma once

// The profiles every extrusion benchmark runs on, the same for the kernel
// and the reference library: a regular 512-gon of radius 50, and a closed
// cubic spline through 200 control points on a wavy ring (its first and
// last control point coincide), clamped uniform knots over [0, 1].
//
// The revolve benchmarks turn profiles about the sketch's u axis (the model
// x axis), u the height and v the radius: a stepped bushing of 128 lines (32
// bands whose outer and inner radii both step), and a cap under a cubic
// spline through 20 control points, closed by three lines (one on the axis).

#include <vector>

#include "geometry/primitives/parameter_point2.h"

namespace morvi::bench {

inline constexpr double kExtrusionDepth = 20.0;

[[nodiscard]] std::vector<geometry::ParameterPoint2> regularPolygonPoints(std::size_t sides);
[[nodiscard]] std::vector<geometry::ParameterPoint2> wavyRingControls(std::size_t count);

[[nodiscard]] std::vector<geometry::ParameterPoint2> steppedBushingCorners(std::size_t bands);
// The spline from (length, 2) over the cap back to (0, 2), length 40.
[[nodiscard]] std::vector<geometry::ParameterPoint2> splineCapControls(std::size_t count);
inline constexpr double kSplineCapLength = 40.0;

}  // namespace morvi::bench
