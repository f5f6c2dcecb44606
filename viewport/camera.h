#pragma once
// The view camera: what every renderer, picker and window state starts from.
// Z is up; lengths are display units. forward and up stay orthonormal through
// every operation here that rebuilds the orientation.

#include "viewport/vec3.h"

namespace morvi::viewport {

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

    [[nodiscard]] Vec3 perspectiveEye() const noexcept { return target - forward * distance; }

    // Aims from eye along direction; distance and field of view stay, so the
    // target moves to keep the distance.
    void lookFrom(const Vec3& eye, const Vec3& direction, const Vec3& upHint) noexcept;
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
