#pragma once
// Projection of curve points into pixels, shared by curve sampling (in view
// pixels) and curve frames (in frame pixels).

#include "viewport/vec3.h"

namespace morvi::viewport {

struct Camera;
struct RenderScene;

struct CurveProjection {
    Vec3 eye;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    double tanHalfFov = 1.0;
    // Width over height of the pixel grid projected into.
    double aspect = 1.0;
    bool orthographic = false;
    double distance = 1.0;
};

struct ProjectedCurvePoint {
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;
    bool valid = false;
};

[[nodiscard]] CurveProjection makeCurveProjection(const Camera& camera, const RenderScene& scene,
                                                  double aspect) noexcept;

// Pixel centres at integers, y growing downwards; invalid for a depth that is
// not finite or, in perspective, not beyond 1e-7.
[[nodiscard]] ProjectedCurvePoint projectCurvePoint(const CurveProjection& projection, const Vec3& point, int width,
                                                    int height) noexcept;

// Distance from p to the segment a–b and the clamped fraction along it (a
// segment of squared length up to 1e-18 measures to a).
[[nodiscard]] double pointSegmentDistance(double px, double py, double ax, double ay, double bx, double by,
                                          double& fraction) noexcept;

}  // namespace morvi::viewport
