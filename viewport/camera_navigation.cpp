#include "viewport/camera_navigation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "viewport/spotlight.h"

namespace morvi::viewport {

namespace {

constexpr double kMinimumCameraDistance = 1e-5;
constexpr double kMaximumCameraDistance = 200.0;

double radiansOf(double degrees) noexcept { return degrees * std::numbers::pi / 180.0; }

struct CameraFrame {
    Vec3 eye;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
};

CameraFrame frameOf(const Camera& camera) noexcept {
    CameraFrame frame;
    frame.eye = camera.perspectiveEye();
    cameraBasis(camera, frame.forward, frame.right, frame.up);
    return frame;
}

void turnFrame(CameraFrame& frame, const Vec3& axis, double angle) noexcept {
    frame.forward = rotateAboutUnitAxis(frame.forward, axis, angle);
    frame.right = rotateAboutUnitAxis(frame.right, axis, angle);
    frame.up = rotateAboutUnitAxis(frame.up, axis, angle);
}

Vec3 planePointAlongRay(const SceneRay& ray, const Vec3& planePoint, const Vec3& normal) noexcept {
    const double d = dot(ray.direction, normal);
    if (std::abs(d) < 1e-8) return planePoint;
    return ray.origin + ray.direction * (dot(planePoint - ray.origin, normal) / d);
}

}  // namespace

Vec3 rotateAboutUnitAxis(const Vec3& v, const Vec3& k, double angle) noexcept {
    return AxisRotation{k, angle}.apply(v);
}

Vec3 rotateAboutAxis(const Vec3& v, const Vec3& axis, double angle) noexcept {
    return rotateAboutUnitAxis(v, normalized(axis), angle);
}

double zoomDistanceTarget(double current, double pendingTarget, bool pending, double steps, double rate) noexcept {
    const double base = pending ? pendingTarget : current;
    double result = current;
    if (std::isfinite(base) && std::isfinite(steps) && std::isfinite(rate)) result = base * std::exp(steps * rate);
    return std::clamp(result, kMinimumCameraDistance, kMaximumCameraDistance);
}

Camera adjustCamera(const Camera& camera, double zoomFactor, double panRight, double panUp,
                    double orbitHorizontalDegrees, double orbitVerticalDegrees) noexcept {
    Vec3 f;
    Vec3 r;
    Vec3 u;
    cameraBasis(camera, f, r, u);
    const Vec3 delta = r * panRight + u * panUp;
    const Vec3 newTarget = camera.target + delta;
    Vec3 offset = (camera.target - f * camera.distance + delta) - newTarget;
    const double h = radiansOf(orbitHorizontalDegrees);
    const double v = radiansOf(orbitVerticalDegrees);
    if (std::abs(h) > 1e-12) offset = rotateAboutAxis(offset, u, h);
    const Vec3 turnedForward = normalized(-offset);
    const Vec3 turnedRight = normalized(cross(turnedForward, u));
    if (std::abs(v) > 1e-12) {
        offset = rotateAboutAxis(offset, turnedRight, v);
        u = rotateAboutAxis(u, turnedRight, v);
    }
    const double distance = std::clamp(camera.distance * zoomFactor, kMinimumCameraDistance, kMaximumCameraDistance);
    offset = normalized(offset) * distance;
    const Vec3 forward = normalized(-offset);
    const Vec3 up = u - forward * dot(forward, u);
    if (up.length() < 1e-8) return camera;
    Camera adjusted = camera;
    adjusted.distance = distance;
    adjusted.lookFrom(newTarget + offset, forward, normalized(up));
    return adjusted;
}

Camera adjustCameraByDocumentLengths(const Camera& camera, double zoomFactor, double panRight, double panUp,
                                     double orbitHorizontalDegrees, double orbitVerticalDegrees,
                                     double displayScale) noexcept {
    // A scale that cannot divide leaves the pan out rather than throwing it
    // to infinity.
    const bool usable = std::isfinite(displayScale) && displayScale > 0.0;
    return adjustCamera(camera, zoomFactor, usable ? panRight / displayScale : 0.0,
                        usable ? panUp / displayScale : 0.0, orbitHorizontalDegrees, orbitVerticalDegrees);
}

void orbitCameraAboutOrigin(Camera& camera, double dx, double dy) noexcept {
    CameraFrame frame = frameOf(camera);
    const Vec3 k1 = normalized(frame.up);
    const double a1 = -dx * kOrbitRadiansPerPixel;
    frame.eye = rotateAboutUnitAxis(frame.eye, k1, a1);
    turnFrame(frame, k1, a1);
    const Vec3 k2 = normalized(frame.right);
    const double a2 = -dy * kOrbitRadiansPerPixel;
    frame.eye = rotateAboutUnitAxis(frame.eye, k2, a2);
    turnFrame(frame, k2, a2);
    camera.lookFrom(frame.eye, frame.forward, frame.up);
}

void orbitCameraAboutPivot(Camera& camera, const Vec3& pivot, ViewportPixel pointer, double dx, double dy, int width,
                           int height) noexcept {
    CameraFrame frame = frameOf(camera);
    const Vec3 k1 = normalized(frame.up);
    const double a1 = -dx * kOrbitRadiansPerPixel;
    frame.eye = pivot + rotateAboutUnitAxis(frame.eye - pivot, k1, a1);
    turnFrame(frame, k1, a1);
    const Vec3 k2 = normalized(frame.right);
    const double a2 = -dy * kOrbitRadiansPerPixel;
    frame.eye = pivot + rotateAboutUnitAxis(frame.eye - pivot, k2, a2);
    turnFrame(frame, k2, a2);
    const ViewCoordinates view = pixelViewCoordinates(camera, pointer, width, height);
    if (camera.isOrthographic()) {
        camera.lookFrom(frame.eye, frame.forward, frame.up);
        const Vec3 q = pivot - camera.target;
        camera.target += frame.right * (dot(q, frame.right) - view.x * camera.distance) +
                         frame.up * (dot(q, frame.up) - view.y * camera.distance);
        return;
    }
    const Vec3 ray = normalized(frame.forward + frame.right * view.x + frame.up * view.y);
    const Vec3 toPivot = normalized(pivot - frame.eye);
    Vec3 axis = cross(ray, toPivot);
    const double length = axis.length();
    if (length > 1e-10) {
        axis = axis / length;
        turnFrame(frame, axis, std::atan2(length, std::clamp(dot(ray, toPivot), -1.0, 1.0)));
    }
    camera.lookFrom(frame.eye, frame.forward, frame.up);
}

Vec3 targetPlanePointAtPixel(const Camera& camera, ViewportPixel pixel, int width, int height) noexcept {
    const Vec3 normal = normalized(camera.target - camera.perspectiveEye());
    return planePointAlongRay(rayThroughPixel(camera, pixel, width, height), camera.target, normal);
}

void panCamera(Camera& camera, ViewportPixel from, ViewportPixel to, int width, int height) noexcept {
    camera.target += targetPlanePointAtPixel(camera, from, width, height) -
                     targetPlanePointAtPixel(camera, to, width, height);
}

Vec3 ViewPlanePicker::pointAtPixel(ViewportPixel pixel) const noexcept {
    return planePointAlongRay(rayThroughPixel(camera, pixel, width, height), planePoint, planeNormal);
}

Spotlight dragSpotlight(Spotlight light, int mode, const Camera& camera, ViewportPixel from, ViewportPixel to,
                        int width, int height, double radiansPerPixel) noexcept {
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    if (mode == 1) {
        const ViewPlanePicker picker{camera, width, height, forward, light.position};
        light.position += picker.pointAtPixel(to) - picker.pointAtPixel(from);
    } else if (mode == 2) {
        light.direction = rotateAboutAxis(light.direction, up, (to.x - from.x) * radiansPerPixel);
        light.direction = normalized(rotateAboutAxis(light.direction, right, (to.y - from.y) * radiansPerPixel));
    }
    return light;
}

}  // namespace morvi::viewport
