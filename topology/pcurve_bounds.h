#pragma once

#include "geometry/parameter_domain.h"
#include "geometry/surface_evaluation.h"

namespace morvi::geometry {
class ParametricCurve;
}

namespace morvi::topology {

// A (u, v) box that contains the p-curve over `range`, never smaller than the
// exact one: lines and conics from their extreme points widened by their
// rounding, splines from the hulls of the control points supporting each knot
// span of the range. Throws std::invalid_argument "Trim interval lies outside
// its native curve" for a range that is not finite, empty or reaches past the
// p-curve's domain.
[[nodiscard]] geometry::SurfaceParameterDomain pCurveParameterBounds(const geometry::ParametricCurve& curve,
                                                                     const geometry::ParameterDomain& range);

}  // namespace morvi::topology
