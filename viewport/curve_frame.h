#pragma once
// The screen-space curves and markers of one frame, composited over the
// traced surfaces pixel by pixel.
//
// Stand-in: a frame holds no curves yet, so compositing returns the surface
// colour; the sampling, projection, tile binning and compositing replace it
// under the same names.

#include <cstdint>
#include <string>

#include "viewport/vec3.h"

namespace morvi::viewport {

struct RenderScene;
struct Camera;

// Source curves, samples, segments, markers, tile entries, packed bytes.
struct CurveRendererLimits {
    std::uint64_t sourceCurves = 0;
    std::uint64_t samples = 0;
    std::uint64_t segments = 0;
    std::uint64_t markers = 0;
    std::uint64_t tileEntries = 0;
    std::uint64_t packedBytes = 0;
};

struct CurveFrame {
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
};

struct CurveBuildResult {
    // 0 success, otherwise a failure named by failure.
    std::int32_t status = 0;
    CurveFrame frame;
    std::string failure;
};

[[nodiscard]] CurveBuildResult buildCurveFrame(const RenderScene& scene, const Camera& camera, int frameWidth,
                                               int frameHeight, int viewWidth, int viewHeight,
                                               const CurveRendererLimits& limits);

// The pixel's colour with the curves of its tile drawn over it; maximumDepth
// is the surface depth there (+inf: nothing occludes).
[[nodiscard]] Vec3 compositeCurvePixel(const CurveFrame& frame, int x, int y, double maximumDepth,
                                       const Vec3& colour) noexcept;

}  // namespace morvi::viewport
