#pragma once
// One convention for mapping between the scene and the viewport, shared by
// both renderers, picking, overlays and the drag sessions. Normalised view
// coordinates run from −1 to 1 with +y up; x is scaled by width / height so
// that a unit of x and of y cover the same world length. Nothing here holds
// state or throws.

#include "viewport/camera.h"
#include "viewport/scene_ray.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

struct RenderScene;

struct ProjectedPoint {
    double x = 0.0;
    double y = 0.0;
    // Along the view forward from the eye.
    double depth = 0.0;
    bool valid = false;
};

// The primary rays of a pixel grid: pixel (i, j) looks along
// topLeftRay + rayStepX·i + rayStepY·j, a direction from cameraPosition in
// perspective (not normalised), an offset from it along cameraForward when
// parallel. Width or height below 2 count as 1 pixel.
struct CameraRayGrid {
    CameraRayGrid(const Camera& camera, double backoff, int width, int height) noexcept;

    Vec3 cameraPosition;
    Vec3 cameraForward;
    Vec3 topLeftRay;
    Vec3 rayStepX;
    Vec3 rayStepY;
    bool projectionParallel = false;
};

// The ray through normalised view coordinates (x, y).
[[nodiscard]] SceneRay pickRay(const Camera& camera, double x, double y, double aspect, double backoff) noexcept;

// How far behind the target an orthographic eye must sit to see everything in
// the scene, with a 5 % margin; the camera distance when perspective or when
// the scene is empty.
[[nodiscard]] double orthographicBackoff(const Camera& camera, const RenderScene& scene) noexcept;

}  // namespace morvi::viewport
