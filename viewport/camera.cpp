#include "viewport/camera.h"

#include <cmath>

namespace morvi::viewport {
namespace {

constexpr double kDefaultElevation = 0.28;
constexpr double kDefaultAzimuth = 0.65;

Vec3 mirrorAcrossPlane(const Vec3& d, const Vec3& n) noexcept { return d - n * (2.0 * dot(d, n)); }

}  // namespace

Camera::Camera() noexcept : target{0.0, 0.0, 0.15} {
    forward = normalized(Vec3{-(std::sin(kDefaultAzimuth) * std::cos(kDefaultElevation)),
                              -(std::cos(kDefaultAzimuth) * std::cos(kDefaultElevation)), -std::sin(kDefaultElevation)});
    const Vec3 right = normalized(cross(forward, Vec3{0.0, 0.0, 1.0}));
    up = normalized(cross(right, forward));
}

void Camera::lookFrom(const Vec3& eye, const Vec3& direction, const Vec3& upHint) noexcept {
    forward = normalized(direction);
    up = normalized(cross(normalized(cross(forward, upHint)), forward));
    target = eye + forward * distance;
}

void cameraBasis(const Camera& camera, Vec3& forward, Vec3& right, Vec3& up) noexcept {
    forward = normalized(camera.forward);
    right = normalized(cross(forward, camera.up));
    up = normalized(cross(right, forward));
}

Camera mirrorCamera(const Camera& camera, const Vec3& planePoint, const Vec3& planeNormal) noexcept {
    const Vec3 n = normalized(planeNormal);
    if (!isUsableDirection(n)) return camera;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    const Vec3 eye = camera.perspectiveEye();
    const Vec3 mirroredEye = eye - n * (2.0 * dot(eye - planePoint, n));
    Camera mirrored = camera;
    mirrored.lookFrom(mirroredEye, mirrorAcrossPlane(forward, n), mirrorAcrossPlane(up, n));
    return mirrored;
}

Camera orbitCamera(const Camera& camera, const Vec3& pivot, const Vec3& axis, double angle) noexcept {
    const Vec3 a = normalized(axis);
    if (!isUsableDirection(a)) return camera;
    const AxisRotation rotation{a, angle};
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    cameraBasis(camera, forward, right, up);
    const Vec3 eye = camera.perspectiveEye();
    Camera orbited = camera;
    orbited.lookFrom(pivot + rotation.apply(eye - pivot), rotation.apply(forward), rotation.apply(up));
    return orbited;
}

}  // namespace morvi::viewport
