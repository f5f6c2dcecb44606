#include "viewport/curve_projection.h"

#include <cmath>

#include "viewport/camera.h"
#include "viewport/camera_projection.h"
#include "viewport/render_scene.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

CurveProjection makeCurveProjection(const Camera& camera, const RenderScene& scene, double aspect) noexcept {
    CurveProjection projection;
    projection.eye = camera.eye(orthographicBackoff(camera, scene));
    cameraBasis(camera, projection.forward, projection.right, projection.up);
    projection.tanHalfFov = camera.tanHalfFieldOfView();
    projection.orthographic = camera.isOrthographic();
    projection.aspect = aspect;
    projection.distance = camera.distance;
    return projection;
}

ProjectedCurvePoint projectCurvePoint(const CurveProjection& projection, const Vec3& point, int width,
                                      int height) noexcept {
    const Vec3 r = point - projection.eye;
    const double depth = dot(r, projection.forward);
    if (!std::isfinite(depth) || (!projection.orthographic && depth <= 1e-7)) {
        return {};
    }
    const double d = projection.orthographic ? projection.distance : depth;
    ProjectedCurvePoint result;
    result.x = (dot(r, projection.right) / (d * projection.tanHalfFov * projection.aspect) * 0.5 + 0.5) * width - 0.5;
    result.y = (0.5 - dot(r, projection.up) / (d * projection.tanHalfFov) * 0.5) * height - 0.5;
    // A huge or non-finite offset across the view is refused here, so no
    // later float or integer conversion sees it.
    if (!std::isfinite(result.x) || !std::isfinite(result.y)) return {};
    result.depth = depth;
    result.valid = true;
    return result;
}

double pointSegmentDistance(double px, double py, double ax, double ay, double bx, double by,
                            double& fraction) noexcept {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double q = dx * dx + dy * dy;
    double f = 0.0;
    if (q > 1e-18) {
        f = ((px - ax) * dx + (py - ay) * dy) / q;
        f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    }
    fraction = f;
    return std::hypot(px - (ax + dx * f), py - (ay + dy * f));
}

}  // namespace morvi::viewport
