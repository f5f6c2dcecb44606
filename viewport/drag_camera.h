#pragma once
// The camera during an entity drag: aimed at the drag's axis or plane when
// it starts, mirrored to the other side, and following the dragged point so
// that it and the dragged object stay in a comfort box of the viewport,
// zooming out near the viewport edge. Pure functions: the windows own the
// cameras and the drag state.

#include <cstdint>

#include "viewport/camera.h"
#include "viewport/entity_drag_state.h"
#include "viewport/vec3.h"
#include "viewport/viewport_pixel.h"

namespace morvi::viewport {

struct DragOrientation {
    Vec3 direction;
    Vec3 up;
};

struct FollowStep {
    // The anchor's shift on the screen caused by panning, pixels.
    double panX = 0.0;
    double panY = 0.0;
    // The dragged point's screen position from the view centre, pixels.
    double pointX = 0.0;
    double pointY = 0.0;
    // At least 1: the factor applied to the depth.
    double zoom = 1.0;
};

struct DragFollow {
    Vec3 displacement;
    Camera camera;
    double panX = 0.0;
    double panY = 0.0;
    double pointX = 0.0;
    double pointY = 0.0;
    double zoom = 1.0;
};

// The dragged object's half size on the screen, pixels.
struct ScreenExtent2 {
    double x = 0.0;
    double y = 0.0;
};

// aimMode 2 looks along the kind's first axis; any other value faces the
// axis or plane. A kind without a direction (free kinds along their axis)
// leaves the camera unchanged.
[[nodiscard]] Camera aimCameraForDrag(const Camera& camera, const Vec3& point, int aimMode, DragKind kind, int width,
                                      int height) noexcept;
[[nodiscard]] DragOrientation dragFacingOrientation(DragKind kind, const DragView& view, bool negate) noexcept;
[[nodiscard]] DragOrientation dragAlongOrientation(DragKind kind, const DragView& view, bool negate) noexcept;
[[nodiscard]] Camera oppositeCameraView(const Camera& camera, const Vec3& a, const Vec3& b) noexcept;

[[nodiscard]] DragFollow followDrag(const Camera& camera, const Vec3& anchor, ViewportPixel startPointer,
                                    ViewportPixel pointer, DragKind kind, double depth, int width, int height,
                                    double margin, double maxZoom, double pixelMargin, ScreenExtent2 extent) noexcept;
[[nodiscard]] FollowStep followPointer(double deltaX, double deltaY, int width, int height, double margin,
                                       double softness, double maxZoom, double pixelMargin, ScreenExtent2 extent,
                                       double startOffsetX, double startOffsetY) noexcept;
[[nodiscard]] Camera followCamera(const Camera& camera, const Vec3& anchor, const Vec3& displacement, double depth,
                                  int width, int height, double margin, double maxZoom, double pixelMargin,
                                  ScreenExtent2 extent) noexcept;

}  // namespace morvi::viewport
