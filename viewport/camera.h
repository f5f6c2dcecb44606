#pragma once
// The view camera: what every renderer, picker and window state starts from.
// Z is up; lengths are display units. forward and up stay orthonormal through
// every operation here that rebuilds the orientation.

#include "viewport/vec3.h"

namespace morvi::viewport {

struct ProjectedPoint;

struct Camera {
    // The default view: the eye above the first quadrant, looking down at
    // a point just above the origin.
    Camera() noexcept;

    Vec3 target;
    // From the eye towards the target.
    Vec3 forward;
    Vec3 up;
    // Eye-to-target distance when perspective; the view size when
    // orthographic.
    double distance = 8.0;
    // Not above 0: orthographic.
    double fieldOfViewDegrees = 45.0;

    // Field by field: a camera with a NaN never equals itself.
    [[nodiscard]] bool operator==(const Camera& other) const noexcept = default;

    [[nodiscard]] Vec3 perspectiveEye() const noexcept { return target - forward * distance; }

    // Aims from eye along direction; distance and field of view stay, so the
    // target moves to keep the distance.
    void lookFrom(const Vec3& eye, const Vec3& direction, const Vec3& upHint) noexcept;

    // Projection and sizes (camera_projection.cpp). An orthographic camera
    // sizes everything as a 45-degree view at its distance.
    [[nodiscard]] bool isOrthographic() const noexcept { return !(fieldOfViewDegrees > 0.0); }
    // tan(v / 2) of the field of view v, 45 degrees when orthographic.
    [[nodiscard]] double tanHalfFieldOfView() const noexcept;
    // depth when perspective; the camera distance when orthographic.
    [[nodiscard]] double scaleDepth(double depth) const noexcept;
    // The orthographic back-off callers use when no scene bounds are at hand.
    [[nodiscard]] double effectiveDistance() const noexcept;
    // The ray origin: the perspective eye, or the target backed off along
    // the normalised forward by `backoff` when orthographic.
    [[nodiscard]] Vec3 eye(double backoff) const noexcept;
    [[nodiscard]] double worldUnitsPerPixel(double depth, int heightPixels) const noexcept;
    // The inverse of pickRay for the same aspect and back-off.
    [[nodiscard]] ProjectedPoint project(const Vec3& point, double aspect, double backoff,
                                         double nearDepth) const noexcept;
    // The camera at another field of view (clamped) with the visible size at
    // the target kept, also across orthographic and perspective.
    [[nodiscard]] Camera withFieldOfView(double degrees) const noexcept;
    [[nodiscard]] Camera asOrthographic() const noexcept;
    // Forward and true up both within 0.01 degree.
    [[nodiscard]] bool sameOrientation(const Camera& other) const noexcept;
};

// The screen axes of a camera, each normalised (zero when degenerate); the
// stored up is only a hint to these.
void cameraBasis(const Camera& camera, Vec3& forward, Vec3& right, Vec3& up) noexcept;

// The camera seen in a mirror; a normal shorter than 0.5 returns the camera
// unchanged.
[[nodiscard]] Camera mirrorCamera(const Camera& camera, const Vec3& planePoint, const Vec3& planeNormal) noexcept;

// The camera turned about an axis through pivot; an axis shorter than 0.5
// returns the camera unchanged.
[[nodiscard]] Camera orbitCamera(const Camera& camera, const Vec3& pivot, const Vec3& axis, double angle) noexcept;

}  // namespace morvi::viewport
