#pragma once
// What the display settings say about the three automatic spotlights.

#include <array>

#include "viewport/vec3.h"

namespace morvi::viewport {

struct AutomaticSpotlightSettings {
    bool enabled = true;
    // Lamp height, percent of the content's reference height; 50..500.
    double heightPercent = 100.0;
    // Diameter of the lamp circle, percent of the floor's larger side; 50..500.
    double circleDiameterPercent = 100.0;
    // 0.01..250.
    double brightness = 1.0;
    // Share of the cone that is fully lit, 0..1.
    double diffusion = 0.5;
    // Linear RGB of the three lamps, in lamp order.
    std::array<Vec3, 3> colours{};
};

}  // namespace morvi::viewport
