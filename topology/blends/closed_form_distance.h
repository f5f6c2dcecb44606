#pragma once

namespace morvi::geometry {
class AnalyticSurface;
class Point3;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

// Signed distance of x from the surface, positive on the side of the
// surface's own normal; spline kinds project x onto the surface first.
[[nodiscard]] double closedFormDistance(const geometry::AnalyticSurface* surface, const geometry::Point3& x);

}  // namespace morvi::topology::edge_blend_detail
