#include "viewport/spotlight_fixture.h"

#include <algorithm>
#include <array>

#include "viewport/material.h"
#include "viewport/scene_primitive.h"
#include "viewport/spotlight.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

constexpr int kSphereKind = 0;
constexpr int kFrustumKind = 1;

RenderPrimitive lampPart(int kind, const Vec3& start, double startRadius, const Vec3& end, double endRadius,
                         const Vec3& colour, double reflectivity) noexcept {
    RenderPrimitive part;
    part.kind = kind;
    part.start = start;
    part.startRadius = startRadius;
    part.end = end;
    part.endRadius = endRadius;
    part.material = Material{};
    part.material.colour = colour;
    part.material.reflectivity = reflectivity;
    part.orientation = {};
    part.up = {};
    return part;
}

double fixtureScale(const Spotlight& light) noexcept { return std::max(light.size, 1e-6); }

}  // namespace

std::array<RenderPrimitive, 6> spotlightRenderPrimitives(const Spotlight& light) noexcept {
    const double s = fixtureScale(light);
    const Vec3 p = light.position;
    const Vec3 a = normalized(light.direction);
    const Vec3 metal{0.30, 0.32, 0.36};
    const Vec3 lensColour = light.enabled ? light.colour * 0.72 : Vec3{0.055, 0.06, 0.065};
    std::array<RenderPrimitive, 6> parts = {
        lampPart(kFrustumKind, p - Vec3{0, 0, 0.62 * s}, 0.052 * s, p - Vec3{0, 0, 0.1 * s}, 0.052 * s, metal, 0.34),
        lampPart(kSphereKind, p, 0.13 * s, p, 0.13 * s, {0.24, 0.27, 0.31}, 0.55),
        lampPart(kFrustumKind, p + a * (0.04 * s), 0.055 * s, p + a * (0.14 * s), 0.055 * s, metal, 0.34),
        lampPart(kFrustumKind, p + a * (0.1 * s), 0.075 * s, p + a * (0.33 * s), 0.135 * s, metal, 0.34),
        lampPart(kFrustumKind, p + a * (0.3 * s), 0.148 * s, p + a * (0.375 * s), 0.148 * s, {0.10, 0.12, 0.14}, 0.58),
        lampPart(kFrustumKind, p + a * (0.376 * s), 0.116 * s, p + a * (0.398 * s), 0.116 * s, lensColour, 0.08),
    };
    if (light.enabled) parts[5].material.emission = light.colour * 1.15;
    return parts;
}

std::array<Vec3, 3> spotlightHandlePoints(const Spotlight& light) noexcept {
    const double s = fixtureScale(light);
    const Vec3 p = light.position;
    return {Vec3{p.x, p.y, p.z - 0.62 * s}, p, p + normalized(light.direction) * (0.4 * s)};
}

}  // namespace morvi::viewport
