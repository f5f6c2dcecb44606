#pragma once
// The surface description shared by scene triangles, primitives and the floor.

#include <cstdint>

#include "viewport/vec3.h"

namespace morvi::viewport {

struct Material {
    // Linear RGB.
    Vec3 colour{0.62, 0.48, 0.10};
    double reflectivity = 0.12;
    // On a presentation triangle with a theme slot: the theme colour it follows.
    Vec3 emission;
    double opacity = 1.0;
    // A drawing sheet shown in the model view: drawn in every view mode.
    bool presentation = false;
    // 0 first theme colour, 1 second, 2 none.
    std::uint8_t themeColourSlot = 0;
    // Share of the ambient light taken; the floor glass uses its own.
    double ambient = 1.0;

    // Plain double comparison: a NaN field never equals itself, so a scene
    // with one always counts as changed.
    friend bool operator==(const Material& a, const Material& b) noexcept = default;
};

}  // namespace morvi::viewport
