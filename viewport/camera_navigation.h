#pragma once
// Pointer and tool navigation: wheel and drag zoom targets, orbits about the
// origin or a pivot kept under the pointer, panning in the target plane,
// relative camera adjustments and spotlight drags. Pure functions of a
// camera and pixel positions.

#include "viewport/camera.h"
#include "viewport/vec3.h"
#include "viewport/viewport_picking.h"

namespace morvi::viewport {

struct Spotlight;

// Radians an orbit turns per pixel dragged (right and down turn negative).
inline constexpr double kOrbitRadiansPerPixel = 0.008;

// base · e^(steps · rate) from the pending target (or the current distance),
// clamped to 1e-5..200; the current distance for non-finite input.
[[nodiscard]] double zoomDistanceTarget(double current, double pendingTarget, bool pending, double steps,
                                        double rate) noexcept;
// Relative adjustment: zoom factor, pan in display units along the view's
// right and up, orbits in degrees about the view's up and right. A caller
// holding document lengths divides them by the display scale first
// (adjustCameraByDocumentLengths). Unchanged when the result would look
// along its up.
[[nodiscard]] Camera adjustCamera(const Camera& camera, double zoomFactor, double panRight, double panUp,
                                  double orbitHorizontalDegrees, double orbitVerticalDegrees) noexcept;
// The same with pan distances in document units (millimetres), as the
// agent's camera tool gives them.
[[nodiscard]] Camera adjustCameraByDocumentLengths(const Camera& camera, double zoomFactor, double panRight,
                                                   double panUp, double orbitHorizontalDegrees,
                                                   double orbitVerticalDegrees, double displayScale) noexcept;
void orbitCameraAboutOrigin(Camera& camera, double dx, double dy) noexcept;
// Turns about the pivot and then aims so that the pivot stays under the
// pointer pixel.
void orbitCameraAboutPivot(Camera& camera, const Vec3& pivot, ViewportPixel pointer, double dx, double dy, int width,
                           int height) noexcept;
void panCamera(Camera& camera, ViewportPixel from, ViewportPixel to, int width, int height) noexcept;
// Where the pixel's ray meets the plane through the target facing the eye.
[[nodiscard]] Vec3 targetPlanePointAtPixel(const Camera& camera, ViewportPixel pixel, int width, int height) noexcept;

struct ViewPlanePicker {
    Camera camera;
    int width = 1;
    int height = 1;
    Vec3 planeNormal;
    Vec3 planePoint;

    [[nodiscard]] Vec3 pointAtPixel(ViewportPixel pixel) const noexcept;
};

// Mode 1 moves the light in the plane through it facing the camera; mode 2
// turns its aim; other modes change nothing.
[[nodiscard]] Spotlight dragSpotlight(Spotlight light, int mode, const Camera& camera, ViewportPixel from,
                                      ViewportPixel to, int width, int height, double radiansPerPixel) noexcept;

[[nodiscard]] Vec3 rotateAboutAxis(const Vec3& v, const Vec3& axis, double angle) noexcept;
[[nodiscard]] Vec3 rotateAboutUnitAxis(const Vec3& v, const Vec3& unitAxis, double angle) noexcept;

}  // namespace morvi::viewport
