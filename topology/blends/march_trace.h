#pragma once

// A second way to the p-curve of an edge on a face: march along the edge
// from a known parameter point with Newton steps in the surface's
// parameters, for traces the closed-form and fitted paths lost when an edge
// was shortened.

#include <optional>

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class ParametricCurve;
struct ParameterPoint2;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

// `start` lies near the image of some point of the curve; the march runs
// from there to both ends of the curve's domain and joins the points by
// cubic pieces whose images stay within the tolerance of the curve. Empty
// when a point cannot be reached within the tolerance (the curve leaves the
// surface), on a plane, or past 1024 pieces.
[[nodiscard]] std::optional<geometry::ParametricCurve> marchTraceOnSurface(const geometry::AnalyticSurface& surface,
                                                                           const geometry::AnalyticCurve& curve,
                                                                           const geometry::ParameterPoint2& start,
                                                                           double tolerance);

}  // namespace morvi::topology::edge_blend_detail
