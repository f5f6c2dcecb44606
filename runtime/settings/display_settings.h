#pragma once
// The display part of the settings file, declared here so that the renderers
// below the settings file's own layer can take it. The file reader fills it
// (application/settings_file.h); fields it does not read yet keep these
// defaults.

#include <cstdint>
#include <string>

namespace morvi::settings {

struct DisplaySettings {
    // "fullscreen", "maximized" or "windowed".
    std::string startupDisplayMode = "fullscreen";
    // Frame-rate target while interacting, 24 … 60.
    std::uint32_t interactionTargetFps = 60;
    // Lower the render resolution while the view moves.
    bool adaptiveInteractionResolution = true;
    bool spotlightsVisible = false;
    bool shadowsEnabled = true;
    // Ambient light fraction, 0 … 1.
    double ambientLightLevel = 0.2;
    // A spotlight colour name ("amber", "warm_white", … "green").
    std::string sectionCapColour = "violet";
    // A background colour name ("black", "charcoal", … "slate").
    std::string backgroundColour = "black";
    // One of 50, 100, 200, 300, 500, 1000, 2000, 5000.
    unsigned defaultViewWidthMillimetres = 300;
};

}  // namespace morvi::settings
