#pragma once
// Per-ray shading of a render scene for the software renderer.
//
// Stand-in: the nearest document triangle, lit by a head light and the
// ambient level, the background on a miss. The full shading (section
// presentation, view modes, spotlights with shadows, reflections,
// translucency, primitives and the floor) replaces it under the same name.

#include <optional>

#include "viewport/vec3.h"

namespace morvi::viewport {

struct RenderScene;
struct SceneRay;

// Linear radiance seen along the ray; hitDistance is set to the distance of
// the primary surface, +inf on a miss (which returns the background).
[[nodiscard]] Vec3 traceScenePixel(const RenderScene& scene, const SceneRay& ray, int bounces, double ambient,
                                   bool includeFixtures, double& hitDistance, const Vec3& capColour, bool shadows,
                                   const Vec3& background, std::optional<double> sectionSide);

}  // namespace morvi::viewport
