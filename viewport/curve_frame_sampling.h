#pragma once
// The sampling stage of a curve frame: sketch entities and circles become
// polylines refined in view pixels; every curve counts against the sample
// limit. Internal to the curve frame build.

#include <cstdint>
#include <vector>

#include "viewport/curve_frame.h"

namespace morvi::viewport {

struct Camera;
struct CurveProjection;

struct CurveSamplingInput {
    const CurveProjection* projection = nullptr;
    double cameraDistance = 1.0;
    int viewWidth = 1;
    int viewHeight = 1;
    std::uint64_t maxSamples = 0;
    CurveCancellation cancellation;
};

// The samples each curve is drawn from: the scene's own, or those sampled
// here for sketch entities and circles (the scene is never copied whole).
struct FrameCurveSamples {
    std::vector<std::vector<CurveSample>> resampled;
    // One per scene curve.
    std::vector<const std::vector<CurveSample>*> of;
};

// False with status and code set in result on failure; never throws.
[[nodiscard]] bool sampleFrameCurves(const std::vector<RenderCurve>& curves, const CurveSamplingInput& input,
                                     FrameCurveSamples& samples, CurveBuildResult& result);

// Samples past which one refined curve is drawn from evenly spaced samples.
inline constexpr std::size_t kMaximumSamplesPerCurve = 8193;

}  // namespace morvi::viewport
