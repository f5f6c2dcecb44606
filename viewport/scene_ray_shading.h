#pragma once
// Per-ray shading of a render scene for the software renderer: the nearest
// surface under the section presentation, view modes and section caps,
// ambient, emitted and spotlight light with shadow rays, one mirror
// reflection per bounce, and translucent surfaces seen through.

#include <optional>

#include "viewport/scene_ray.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

struct RenderScene;

// Linear radiance seen along a camera ray. hitDistance receives the distance
// to the first surface that hides curves, +inf when none does. The section
// side is the one the ray starts on unless given.
[[nodiscard]] Vec3 traceScenePixel(const RenderScene& scene, const SceneRay& ray, int bounces, double ambient,
                                   bool includeFixtures, double& hitDistance, const Vec3& capColour, bool shadows,
                                   const Vec3& background, std::optional<double> sectionSide);

// The recursion behind traceScenePixel; depthOut may be null.
[[nodiscard]] Vec3 traceSceneRay(const RenderScene& scene, const SceneRay& ray, int bounces, int transmissions,
                                 double ambient, bool includeFixtures, double* depthOut, double side,
                                 const Vec3& capColour, bool caps, bool budget, bool shadows, const Vec3& background);

// The mirror ray off a surface, with its adjacent rays mirrored too.
[[nodiscard]] SceneRay reflectedSceneRay(const SceneRay& ray, const Vec3& position, const Vec3& normal) noexcept;
// v mirrored about the plane of unit normal n and normalised; zero for a
// direction shorter than 0.5.
[[nodiscard]] Vec3 reflectDirection(const Vec3& v, const Vec3& n) noexcept;
// Per channel, the most linear light a point can leave out without its
// displayed 8-bit value changing.
[[nodiscard]] Vec3 negligibleLightBudget(const Vec3& colour) noexcept;

}  // namespace morvi::viewport
