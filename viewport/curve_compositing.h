#pragma once
// Drawing a curve frame pixel by pixel over traced surfaces: the winning
// curve or marker of the pixel's tile is blended over the surface colour.
// The GPU shader follows the same rules from the packed records.

#include <cstdint>

#include "viewport/vec3.h"

namespace morvi::viewport {

struct CurveFrame;
struct CurveSegment;

// Where a curve or marker lies behind the surface: left out, drawn as
// hidden (dimmed, dashed) or drawn as if visible.
enum class CurveOcclusionTreatment : std::uint8_t { skip, hidden, normal };

// The treatment of an occluded item of this depth policy in this view mode;
// overlay (policy 2) is never hidden.
[[nodiscard]] CurveOcclusionTreatment curveOcclusionTreatment(std::uint32_t depthPolicy, std::int32_t viewMode) noexcept;

// Depth along a segment at fraction f: affine in a parallel view, 1/depth
// affine in perspective.
[[nodiscard]] double interpolatedDepth(double startDepth, double endDepth, double f, bool orthographic) noexcept;

// The stroke of a segment as drawn: width, colour and dashes after the
// hidden, highlight and hover rules.
struct CurveStrokeStyle {
    double width = 0.0;
    Vec3 colour;
    double dashOn = 0.0;
    double dashOff = 0.0;
    double opacity = 0.0;
};

[[nodiscard]] CurveStrokeStyle effectiveStyle(const CurveSegment& segment, bool hidden) noexcept;

// Square 1, diamond 2, cross 3, otherwise a disc.
[[nodiscard]] double markerDistance(std::uint32_t shape, double dx, double dy) noexcept;

// Distance from a pixel to a segment with its caps (round, square within
// extent beyond the end, or none), and the clamped fraction along it.
[[nodiscard]] double cappedSegmentDistance(const CurveSegment& segment, double px, double py, double extent,
                                           double& fraction) noexcept;

// The pixel's colour with the winning curve or marker blended over it;
// maximumDepth is the surface depth there (not finite: nothing is hidden).
[[nodiscard]] Vec3 compositeCurvePixel(const CurveFrame& frame, int x, int y, double maximumDepth,
                                       Vec3 colour) noexcept;

}  // namespace morvi::viewport
