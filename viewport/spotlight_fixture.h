#pragma once
// The lamp that draws a spotlight in the scene, and the points by which the
// user grabs it.

#include <array>

#include "viewport/scene_primitive.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

struct Spotlight;

// Stand, head, neck, body, shade and lens, in that order.
[[nodiscard]] std::array<RenderPrimitive, 6> spotlightRenderPrimitives(const Spotlight& light) noexcept;
// Foot of the stand, the lamp position and the beam tip.
[[nodiscard]] std::array<Vec3, 3> spotlightHandlePoints(const Spotlight& light) noexcept;

}  // namespace morvi::viewport
