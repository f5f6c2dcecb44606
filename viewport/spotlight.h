#pragma once
// A spotlight of the scene and the values its snapshot keys show.

#include "viewport/vec3.h"

namespace morvi::viewport {

struct Spotlight {
    Vec3 position;
    // The aim; normalised where used.
    Vec3 direction;
    Vec3 colour;
    // Snapshot key "brightness".
    double intensity = 0.0;
    // Cosine of the half angle inside which the light is at full strength.
    double innerCosine = 0.0;
    // Cosine of the half angle of the cone.
    double outerCosine = 0.0;
    bool enabled = false;
    // Scale of the drawn lamp fixture.
    double size = 1.0;

    // Full cone angle in degrees (snapshot key "spread_degrees").
    [[nodiscard]] double coneAngleDegrees() const noexcept;
    // Share of the cone that fades, 0..1 (snapshot key "diffusion_percent").
    [[nodiscard]] double diffusion() const noexcept;
    // The same light with a cone of the given full angle (clamped to 10..360
    // degrees) and its diffusion kept.
    [[nodiscard]] Spotlight withConeAngle(double degrees) const noexcept;

    friend bool operator==(const Spotlight& a, const Spotlight& b) noexcept = default;
};

}  // namespace morvi::viewport
