#pragma once
// Prototype primitive bodies and the analytic records the renderers and ray
// picking intersect.

#include <cstdint>

#include "viewport/material.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

// 0 sphere, 1 box, 2 pyramid; snapshot names in primitiveShapeName.
using PrimitiveShape = std::int32_t;

// Snapshot name of a shape: "sphere", "box", "pyramid", else "unknown".
[[nodiscard]] const char* primitiveShapeName(PrimitiveShape shape) noexcept;

struct ScenePrimitive {
    Vec3 centre;
    double radius = 0.0;
    Material material;
    Vec3 orientation;
    Vec3 up;
    PrimitiveShape shape = 0;
};

// 0 sphere, 1 frustum, 2 box, 3 pyramid.
using RenderPrimitiveKind = std::int32_t;

struct RenderPrimitive {
    RenderPrimitiveKind kind = 0;
    Vec3 start;
    double startRadius = 0.0;
    Vec3 end;
    double endRadius = 0.0;
    Material material;
    // Unit or zero.
    Vec3 orientation;
    Vec3 up;
};

[[nodiscard]] RenderPrimitive makeRenderPrimitive(const ScenePrimitive& primitive) noexcept;

struct PrimitiveAxes {
    Vec3 x;
    Vec3 y;
    Vec3 z;
};

// The local frame of a box or pyramid: x along the orientation, z as close to
// up as orthogonality allows, with fall-backs so that degenerate records
// still get a right-handed frame.
[[nodiscard]] PrimitiveAxes primitiveFrame(const RenderPrimitive& primitive) noexcept;

}  // namespace morvi::viewport
