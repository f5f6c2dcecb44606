#pragma once
// The building blocks of scene ray intersection. Every test accepts a
// distance only above 1e-7 and strictly below its bound; nothing allocates.

#include <optional>
#include <vector>

#include "viewport/material.h"
#include "viewport/vec3.h"

namespace morvi::display {
struct DisplayBvhBox;
}

namespace morvi::viewport {

struct RayHit;
struct RenderDocumentMesh;
struct RenderPrimitive;
struct RenderScene;
struct RenderTriangle;
struct SceneRay;
struct WorkspaceFloor;

inline constexpr double kSceneRayEpsilon = 1e-7;
// Picking and shading look through the layers a full section removes; this
// only bounds a degenerate pile of them.
inline constexpr int kCutAwayLayerLimit = 4096;

struct TriangleIntersection {
    double distance = 0.0;
    // Barycentric weights of the second and third vertex.
    double u = 0.0;
    double v = 0.0;
};

struct PrimitiveIntersection {
    double distance = 0.0;
    Vec3 normal;
};

// Watertight: the ray is sheared into its own frame, so triangles sharing an
// edge agree exactly on which side of it a ray passes.
[[nodiscard]] std::optional<TriangleIntersection> intersectTriangle(const RenderTriangle& triangle,
                                                                    const SceneRay& ray, double bound) noexcept;
// The distance at which the ray enters the box (0 from inside), when it
// meets it before `limit`.
[[nodiscard]] std::optional<double> rayBoxEntry(const display::DisplayBvhBox& box, const SceneRay& ray,
                                                double limit) noexcept;
[[nodiscard]] std::optional<PrimitiveIntersection> intersectRenderPrimitive(const RenderPrimitive& primitive,
                                                                            const SceneRay& ray,
                                                                            double bound) noexcept;
// Every triangle in mesh and triangle order; among equal distances the first
// stays.
bool intersectMeshesLinear(const std::vector<RenderDocumentMesh>& meshes, const SceneRay& ray, double bound,
                           RayHit& hit) noexcept;
// The floor glass at a point, with the grid and axis markings sized by the
// world width of one output pixel along x and y.
[[nodiscard]] Material floorMaterialAt(const WorkspaceFloor& floor, const Vec3& point, double fade,
                                       const Vec3& footprint, double strokeScale) noexcept;
// How far from the section plane a hit still counts as on it.
[[nodiscard]] double sectionPlaneBand(const Vec3& position, double distance) noexcept;

// The section caps alone: through their hierarchy from 17 caps on; a cap
// never displaces an earlier hit at the same distance.
bool intersectSectionCaps(const RenderScene& scene, const SceneRay& ray, double bound, RayHit& hit) noexcept;

// Fills a hit on a document triangle or section cap.
void fillTriangleHit(const RenderTriangle& triangle, const SceneRay& ray, const TriangleIntersection& found,
                     bool sectionCap, RayHit& hit) noexcept;

}  // namespace morvi::viewport
