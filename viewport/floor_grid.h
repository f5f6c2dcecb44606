#pragma once
// The zoom-adaptive grid painted on the floor. The GPU shader computes the
// same grid with the same constants; both must agree pixel for pixel.

namespace morvi::viewport {

struct FloorGridLine {
    double strength = 0.0;
    // 0 for a minor line, 1 for a major line, blended between.
    double major = 0.0;
};

// Smooth coverage of a stroke of strokeWidth pixels at the given distance
// from its centre line, 1 on the line and 0 beyond half a pixel past its edge.
[[nodiscard]] double screenStrokeCoverage(double distance, double pixelWidth, double strokeWidth) noexcept;
// The strongest of four decades of grid lines at this coordinate.
[[nodiscard]] FloorGridLine workspaceFloorGridLine(double coordinate, double pixelWidth, double strokeWidth) noexcept;

}  // namespace morvi::viewport
