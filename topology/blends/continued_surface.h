#pragma once

// Copies of face surfaces whose parameter domain reaches farther, so that
// blends can meet end faces and neighbouring faces beyond their extent.

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology::edge_blend_detail {

// Cylinders and cones grow along their axis, surfaces of revolution with a
// B-spline profile get a longer profile (along its end tangents, or along
// its end curvature when `followCurvature`); every other kind comes back
// unchanged.
[[nodiscard]] geometry::AnalyticSurface continuedSurface(const geometry::AnalyticSurface& surface,
                                                         bool followCurvature);

}  // namespace morvi::topology::edge_blend_detail
