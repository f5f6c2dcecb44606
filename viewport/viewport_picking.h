#pragma once
// What the pointer is on: pixel rays, surface and edge picks with their
// tolerances, the hover cache, edge end vertices, lamp fixtures and
// primitives. Pure functions of a scene, a camera and pixel positions; every
// one answers an empty result instead of failing.

#include <cstdint>
#include <limits>
#include <optional>

#include "viewport/camera.h"
#include "viewport/scene_entity_target.h"
#include "viewport/scene_ray.h"
#include "viewport/viewport_pixel.h"

namespace morvi::viewport {

struct RenderScene;

struct ScenePick {
    SceneEntityTarget target;
    double distance = std::numeric_limits<double>::infinity();
};

struct SurfaceHit {
    BodyId body;
    FaceId face;
    double distance = std::numeric_limits<double>::infinity();
};

struct EdgeHit {
    BodyId body;
    EdgeId edge;
    double rayParameter = std::numeric_limits<double>::infinity();
    double distanceToEdge = std::numeric_limits<double>::infinity();
};

struct SpotlightPick {
    // 0 none, 1 mast, 2 head.
    int part = 0;
    std::uint64_t index = 0;
    double distance = std::numeric_limits<double>::infinity();
};

struct PrimitivePick {
    std::uint64_t index = 0;
    double distance = std::numeric_limits<double>::infinity();
};

struct VertexPick {
    geometry::StableId<geometry::VertexIdTag> vertex;
    bool found = false;
};

struct ViewCoordinates {
    double x = 0.0;
    double y = 0.0;
};

// What a cached hover pick was made for.
struct HoverPickKey {
    std::uint64_t sceneRevision = 0;
    Camera camera;
    int width = 0;
    int height = 0;
};

// The pixel centre in view units: tan of the half field of view at the top
// edge, scaled by the aspect horizontally.
[[nodiscard]] ViewCoordinates pixelViewCoordinates(const Camera& camera, ViewportPixel pixel, int width,
                                                   int height) noexcept;
[[nodiscard]] SceneRay rayThroughPixel(const Camera& camera, ViewportPixel pixel, int width, int height) noexcept;
[[nodiscard]] double worldUnitsPerPixelAt(const Camera& camera, const Vec3& point, int height) noexcept;

// The face or edge under a pixel: an edge within `tolerance` pixels wins
// over the face it borders.
[[nodiscard]] ScenePick pickSurfaceAtPixel(const RenderScene& scene, const Camera& camera, ViewportPixel pixel,
                                           int width, int height, double tolerance, bool allowTransparent);
// The cached pick while scene, camera and size are unchanged; a fresh pick
// under the pointer otherwise. An empty hover stays empty until the pointer
// moves.
[[nodiscard]] ScenePick refreshHoverPick(const ScenePick& cached, const HoverPickKey& key, const RenderScene& scene,
                                         const Camera& camera, std::optional<ViewportPixel> pointer, int width,
                                         int height);
// The end vertex of an edge target nearest the pixel's ray, within 10 pixels.
[[nodiscard]] VertexPick edgeVertexAtPixel(const RenderScene& scene, const Camera& camera, ViewportPixel pixel,
                                           int width, int height, const SceneEntityTarget& target);
// Lamp handles for dragging; hidden lamps are not picked.
[[nodiscard]] SpotlightPick pickSpotlightHandle(const RenderScene& scene, const SceneRay& ray, bool enabled) noexcept;
// Whole lamps with generous spheres; occlusion may be skipped.
[[nodiscard]] SpotlightPick pickSpotlight(const RenderScene& scene, const SceneRay& ray, bool enabled,
                                          bool skipOcclusion) noexcept;
// Opaque primitives only, unless translucent ones are included.
[[nodiscard]] PrimitivePick pickPrimitive(const RenderScene& scene, const SceneRay& ray,
                                          bool includeTranslucent) noexcept;

}  // namespace morvi::viewport
