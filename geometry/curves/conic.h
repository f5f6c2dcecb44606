#pragma once

#include "geometry/curves/curve_evaluation.h"
#include "geometry/primitives/axis_placement3.h"

namespace morvi::geometry {

// The shared evaluation of circles (a = b = radius) and ellipses at any
// finite angle t, measured from xDirection toward yDirection.
[[nodiscard]] CurveEvaluation conicPoint(const AxisPlacement3& placement, double a, double b, double t);

}  // namespace morvi::geometry
