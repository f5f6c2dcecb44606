#pragma once

// The curve along which two surfaces that answer distance and normal meet,
// from a start to an end point that lie on both, fitted as a cubic
// B-spline: mitres, chamfer corners and continued end faces.

#include "geometry/curves/analytic_curve.h"

namespace morvi::topology::edge_blend_detail {

class SurfaceEvaluator;

// Parameter 0 at start, 1 at end. `angle` is an angular tolerance in
// radians. Throws BlendFailure.
[[nodiscard]] geometry::AnalyticCurve meetingCurve(const SurfaceEvaluator& first, const SurfaceEvaluator& second,
                                                   const geometry::Point3& start, const geometry::Point3& end,
                                                   double tolerance, double angle, geometry::CurveId id);

}  // namespace morvi::topology::edge_blend_detail
