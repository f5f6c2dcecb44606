#pragma once

// The frame the surface kinds carry.

namespace morvi::geometry {

class AnalyticSurface;
class AxisPlacement3;

// The surface's placement: a plane's frame (axis = normal), the frame of a
// cylinder, cone, sphere, torus or surface of revolution (axis = its axis of
// revolution); null for B-spline and rational B-spline surfaces.
[[nodiscard]] const AxisPlacement3* surfacePlacement(const AnalyticSurface& surface) noexcept;

// A cylinder, cone, sphere, torus or surface of revolution: a surface turned
// about its placement's axis.
[[nodiscard]] bool isAxialSurface(const AnalyticSurface& surface) noexcept;

}  // namespace morvi::geometry
