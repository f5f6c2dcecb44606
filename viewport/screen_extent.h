#pragma once
// How far a set of points moves on screen while an entity is dragged: the
// largest pixel offset from a reference point, per screen axis.

#include "viewport/camera.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

struct ScreenExtentContext {
    Vec3 eye;
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    Camera camera;
    // Viewport height / (2 tanHalf).
    double pixelsPerUnit = 1.0;
    double referenceX = 0.0;
    double referenceY = 0.0;
    double extentX = 0.0;
    double extentY = 0.0;
};

// Grows the extent by the point's pixel offset from the reference; a point at
// or behind a perspective eye counts as offset (0, 0).
void accumulateScreenExtent(ScreenExtentContext& context, const Vec3& point) noexcept;

}  // namespace morvi::viewport
