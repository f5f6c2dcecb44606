#pragma once
// The floor disc under the content: what the user set, and what the scene
// derives from it.

#include "viewport/material.h"

namespace morvi::viewport {

struct FloorSettings {
    bool enabled = false;
    // The floor reaches beyond the content by margin x 0.1 of its larger
    // extent.
    double margin = 0.0;
    // Scales the floor material's reflectivity and opacity; clamped to 0..1
    // where used.
    double glass = 0.0;
};

struct WorkspaceFloor {
    WorkspaceFloor() noexcept {
        material.colour = {0.10, 0.28, 0.52};
        material.reflectivity = 0.22;
        material.opacity = 0.10;
    }

    bool visible = false;
    double minimumX = 0.0;
    double maximumX = 0.0;
    double minimumY = 0.0;
    double maximumY = 0.0;
    double height = 0.0;
    double centreX = 0.0;
    double centreY = 0.0;
    double radius = 0.0;
    double fadeWidth = 1.0;
    Material material;
};

}  // namespace morvi::viewport
