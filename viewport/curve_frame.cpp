#include "viewport/curve_frame.h"

#include "viewport/vec3.h"

namespace morvi::viewport {

CurveBuildResult buildCurveFrame(const RenderScene& /*scene*/, const Camera& /*camera*/, int frameWidth,
                                 int frameHeight, int viewWidth, int viewHeight,
                                 const CurveRendererLimits& /*limits*/) {
    CurveBuildResult result;
    if (frameWidth <= 0 || frameHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) {
        result.status = 1;
        result.failure = "curve_frame_invalid_dimensions";
        return result;
    }
    result.frame.frameWidth = frameWidth;
    result.frame.frameHeight = frameHeight;
    return result;
}

Vec3 compositeCurvePixel(const CurveFrame& /*frame*/, int /*x*/, int /*y*/, double /*maximumDepth*/,
                         const Vec3& colour) noexcept {
    return colour;
}

}  // namespace morvi::viewport
