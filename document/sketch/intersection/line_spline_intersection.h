#pragma once

// Crossings of a straight sketch line with a sketch spline, one knot span at
// a time: the span's signed distance from the line is bracketed between its
// critical points and bisected, and every candidate is confirmed on the real
// spline and the real line.

#include <cstdint>
#include <vector>

#include "document/sketch/intersection/sketch_curve_intersection.h"

namespace morvi::document {

// Crossings in the order found: first parameter on the line, second on the
// spline, point the spline's point. A null counter spends nothing. Throws
// std::bad_variant_access when `spline` holds no spline,
// "intersection_resource_limit" when the counter runs out.
[[nodiscard]] std::vector<SketchCurveIntersection> intersectLineAndSpline(const SketchEntity& line,
                                                                          const SketchEntity& spline, double tolerance,
                                                                          bool lineBound, std::uint64_t* budget);

}  // namespace morvi::document
