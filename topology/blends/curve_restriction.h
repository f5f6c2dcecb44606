#pragma once

// B-spline edge curves and p-curves cut to a parameter range by knot
// insertion: the same shape and parameters over the range, exactly.

#include "geometry/ids/stable_id.h"

namespace morvi::geometry {
class BSplineCurve;
class ParameterBSplineCurve;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

// a and b are first clamped into the curve's domain and must then increase
// (std::invalid_argument otherwise). The result takes identity id.
[[nodiscard]] geometry::BSplineCurve restrictCurve(const geometry::BSplineCurve& curve,
                                                   geometry::CurveId id, double a, double b);

// The p-curve over [a, b], a and b as for restrictCurve.
[[nodiscard]] geometry::ParameterBSplineCurve restrictParameterCurve(const geometry::ParameterBSplineCurve& pcurve,
                                                                     double a, double b);

}  // namespace morvi::topology::edge_blend_detail
