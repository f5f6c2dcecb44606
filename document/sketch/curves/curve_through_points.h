#pragma once

// A Curve: one smooth curve through 2 to 200 points, a natural cubic spline
// over chord-length parameters held as one cubic Bezier span between each
// two consecutive points, every span drawn in the world plane across whose
// normal its chord changes least.

#include <array>
#include <vector>

#include "document/sketch/curves/curve_measure.h"
#include "document/sketch/sketch_special_curves.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

inline constexpr std::size_t kCurveThroughPointsLimit = 200;

// The four Bezier control points of the span from one point to the next.
using CurveSpan = std::array<geometry::Point3, 4>;

// One span fewer than the points; none for fewer than two.
[[nodiscard]] std::vector<CurveSpan> curveThroughPointsSpans(const ReferenceCurveInputs& inputs);

// The first and last points and the length (Simpson's rule on 32 steps a
// span); all zero for fewer than two points.
[[nodiscard]] CurveMeasure measureCurveThroughPoints(const ReferenceCurveInputs& inputs);

}  // namespace morvi::document
