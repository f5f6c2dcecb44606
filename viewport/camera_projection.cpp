#include "viewport/camera_projection.h"

#include "viewport/camera.h"
#include "viewport/field_of_view.h"
#include "viewport/render_document_mesh.h"
#include "viewport/render_scene.h"
#include "viewport/scene_primitive.h"
#include "viewport/vec3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace morvi::viewport {

namespace {

// The angle every orthographic size computation uses.
constexpr double kOrthographicSizingDegrees = 45.0;
constexpr double kOrthographicEffectiveBackoff = 800.0;
constexpr double kMinimumSizingDepth = 1e-6;
constexpr double kBackoffMargin = 0.05;
constexpr double kMinimumRescaledDistance = 1e-5;
constexpr double kMaximumRescaledDistance = 200.0;
constexpr double kSameOrientationDegrees = 0.01;

double tanHalfOf(double degrees) noexcept {
    const double v = degrees > 0.0 ? degrees : kOrthographicSizingDegrees;
    return std::tan(v * std::numbers::pi / 360.0);
}

}  // namespace

double Camera::tanHalfFieldOfView() const noexcept { return tanHalfOf(fieldOfViewDegrees); }

double Camera::scaleDepth(double depth) const noexcept { return isOrthographic() ? distance : depth; }

double Camera::effectiveDistance() const noexcept {
    return isOrthographic() ? distance + kOrthographicEffectiveBackoff : distance;
}

Vec3 Camera::eye(double backoff) const noexcept {
    if (!isOrthographic()) {
        return perspectiveEye();
    }
    return target - normalized(forward) * backoff;
}

double Camera::worldUnitsPerPixel(double depth, int heightPixels) const noexcept {
    const double h = heightPixels >= 2 ? heightPixels : 1.0;
    return 2.0 * tanHalfFieldOfView() * std::max(scaleDepth(depth), kMinimumSizingDepth) / h;
}

ProjectedPoint Camera::project(const Vec3& point, double aspect, double backoff, double nearDepth) const noexcept {
    Vec3 f;
    Vec3 r;
    Vec3 u;
    cameraBasis(*this, f, r, u);
    const Vec3 rel = point - eye(backoff);
    const double depth = dot(rel, f);
    ProjectedPoint result;
    if (!std::isfinite(depth)) {
        return result;
    }
    double s = 0.0;
    if (isOrthographic()) {
        s = tanHalfOf(kOrthographicSizingDegrees) * distance;
    } else {
        if (depth <= nearDepth) {
            return result;
        }
        s = tanHalfFieldOfView() * depth;
    }
    if (!(s > 0.0)) {
        return result;
    }
    result.x = dot(rel, r) / (s * aspect);
    result.y = dot(rel, u) / s;
    result.depth = depth;
    result.valid = true;
    return result;
}

Camera Camera::withFieldOfView(double degrees) const noexcept {
    Camera result = *this;
    result.fieldOfViewDegrees = clampFieldOfView(degrees);
    if (fieldOfViewDegrees < 180.0) {
        result.distance = std::clamp(distance * tanHalfFieldOfView() / result.tanHalfFieldOfView(),
                                     kMinimumRescaledDistance, kMaximumRescaledDistance);
    }
    return result;
}

Camera Camera::asOrthographic() const noexcept { return isOrthographic() ? *this : withFieldOfView(0.0); }

bool Camera::sameOrientation(const Camera& other) const noexcept {
    Vec3 f1;
    Vec3 r1;
    Vec3 u1;
    Vec3 f2;
    Vec3 r2;
    Vec3 u2;
    cameraBasis(*this, f1, r1, u1);
    cameraBasis(other, f2, r2, u2);
    const double limit = std::cos(kSameOrientationDegrees * std::numbers::pi / 180.0);
    return dot(f1, f2) >= limit && dot(u1, u2) >= limit;
}

CameraRayGrid::CameraRayGrid(const Camera& camera, double backoff, int width, int height) noexcept {
    const double w = width >= 2 ? width : 1.0;
    const double h = height >= 2 ? height : 1.0;
    const double aspect = w / h;
    const double s = camera.isOrthographic() ? camera.distance : 1.0;
    const double t = camera.tanHalfFieldOfView() * s;
    Vec3 f;
    Vec3 r;
    Vec3 u;
    cameraBasis(camera, f, r, u);
    cameraPosition = camera.eye(backoff);
    cameraForward = f;
    projectionParallel = camera.isOrthographic();
    // The centre of pixel (0, 0) in view units.
    const double ux = (1.0 / w - 1.0) * aspect * t;
    const double uy = (1.0 - 1.0 / h) * t;
    topLeftRay = r * ux + u * uy;
    if (!projectionParallel) {
        topLeftRay = f + topLeftRay;
    }
    rayStepX = r * (2.0 * aspect * t / w);
    rayStepY = u * (-2.0 * t / h);
}

SceneRay pickRay(const Camera& camera, double x, double y, double aspect, double backoff) noexcept {
    Vec3 f;
    Vec3 r;
    Vec3 u;
    cameraBasis(camera, f, r, u);
    const double t = camera.tanHalfFieldOfView();
    const double a = x * aspect * t;
    SceneRay ray;
    if (camera.isOrthographic()) {
        ray.origin = camera.target - normalized(camera.forward) * backoff + r * (a * camera.distance) +
                     u * (t * y * camera.distance);
        ray.direction = f;
    } else {
        ray.origin = camera.perspectiveEye();
        ray.direction = normalized(f + r * a + u * (t * y));
    }
    return ray;
}

double orthographicBackoff(const Camera& camera, const RenderScene& scene) noexcept {
    if (!camera.isOrthographic()) {
        return camera.distance;
    }
    const Vec3 towardsEye = -normalized(camera.forward);
    double m = -std::numeric_limits<double>::infinity();
    if (scene.documentMeshes) {
        for (const RenderDocumentMesh& mesh : *scene.documentMeshes) {
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 point{(corner & 1) != 0 ? mesh.maximum.x : mesh.minimum.x,
                                 (corner & 2) != 0 ? mesh.maximum.y : mesh.minimum.y,
                                 (corner & 4) != 0 ? mesh.maximum.z : mesh.minimum.z};
                m = std::max(m, dot(point - camera.target, towardsEye));
            }
        }
    }
    for (const RenderPrimitive& primitive : scene.renderPrimitives) {
        m = std::max(m, dot(primitive.start - camera.target, towardsEye) + primitive.startRadius);
        m = std::max(m, dot(primitive.end - camera.target, towardsEye) + primitive.endRadius);
    }
    if (!std::isfinite(m)) {
        return camera.distance;
    }
    return std::max(camera.distance, m + kBackoffMargin * (std::abs(m) + camera.distance));
}

}  // namespace morvi::viewport
