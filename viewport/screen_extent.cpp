#include "viewport/screen_extent.h"

#include "viewport/camera.h"
#include "viewport/vec3.h"

#include <algorithm>
#include <cmath>

namespace morvi::viewport {

void accumulateScreenExtent(ScreenExtentContext& context, const Vec3& point) noexcept {
    const Vec3 rel = point - context.eye;
    const double depth = dot(rel, context.forward);
    double x = 0.0;
    double y = 0.0;
    if (context.camera.isOrthographic() || depth > 1e-8) {
        const double h = context.camera.scaleDepth(depth);
        x = dot(rel, context.right) * context.pixelsPerUnit / h;
        y = dot(rel, context.up) * context.pixelsPerUnit / h;
    }
    context.extentX = std::max(context.extentX, std::abs(x - context.referenceX));
    context.extentY = std::max(context.extentY, std::abs(y - context.referenceY));
}

}  // namespace morvi::viewport
