#pragma once

// B-spline edge curves and p-curves cut to a parameter range by knot
// insertion: the same shape and parameters over the range, exactly.

#include <cstdint>
#include <vector>

#include "geometry/ids/stable_id.h"

namespace morvi::geometry {
class BSplineCurve;
class ParameterBSplineCurve;
class Point3;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

// a and b are first clamped into the curve's domain and must then increase
// (std::invalid_argument otherwise). The result takes identity id.
[[nodiscard]] geometry::BSplineCurve restrictCurve(const geometry::BSplineCurve& curve,
                                                   geometry::CurveId id, double a, double b);

// Boehm insertion of x into the expanded knots until its multiplicity
// reaches the degree; x must lie inside the knot range.
void insertKnotToDegree(std::vector<double>& knots, std::uint32_t degree, std::vector<geometry::Point3>& controlPoints,
                        double x);

// The p-curve over [a, b], cut through a space curve in the plane z = 0 that
// takes identity id meanwhile.
[[nodiscard]] geometry::ParameterBSplineCurve restrictParameterCurve(const geometry::ParameterBSplineCurve& pcurve,
                                                                     double a, double b,
                                                                     geometry::CurveId id);

}  // namespace morvi::topology::edge_blend_detail
