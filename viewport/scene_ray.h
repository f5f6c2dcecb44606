#pragma once
// The ray and nearest-hit records of all scene intersection, picking and
// software shading.

#include <limits>
#include <optional>

#include "viewport/material.h"
#include "viewport/scene_identity.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

// The adjacent fields describe the rays one pixel to the right and one down,
// which size the floor markings (with strokeScale, pixels per point); zero
// (and a scale of 1) for a picking ray.
struct SceneRay {
    Vec3 origin;
    // Unit length: the primitive and floor tests rely on it.
    Vec3 direction;
    Vec3 adjacentDirectionX;
    Vec3 adjacentDirectionY;
    double strokeScale = 1.0;
    // Origins of the adjacent rays, relative to `origin`.
    Vec3 adjacentOffsetX;
    Vec3 adjacentOffsetY;

    // Distance along the ray to where it enters a sphere (or leaves it, from
    // inside); +inf when it misses or the sphere lies behind.
    [[nodiscard]] double sphereEntry(const Vec3& centre, double radius) const noexcept;
};

// Every intersection routine accepts only hits nearer than `distance` and
// leaves the record untouched when it finds none.
struct RayHit {
    double distance = std::numeric_limits<double>::infinity();
    Vec3 position;
    // Unit, facing the ray.
    Vec3 normal;
    Material material;
    // Document triangles and section caps.
    std::optional<BodyId> body;
    // Document triangles only.
    std::optional<FaceId> face;
    // The section presentation applies (document triangles, model primitives).
    bool sectionable = false;
    bool sectionCap = false;
};

}  // namespace morvi::viewport
