#pragma once

// The presentation saved with a model: the camera, the spotlights and the
// ambient light level the workspace shows it with.

#include <array>
#include <optional>
#include <vector>

#include "geometry/primitives/point3.h"

namespace morvi::document {

// All three finite and the vector longer than 1e-9.
[[nodiscard]] bool isUsableDirection(double x, double y, double z) noexcept;

}  // namespace morvi::document

namespace morvi::document::persistence {

struct PresentationCamera {
    geometry::Point3 target{0, 0, 0};
    std::array<double, 3> forward{0, 0, -1};
    std::array<double, 3> up{0, 1, 0};
    double distance = 1.0;
    double verticalFieldOfView = 45.0;  // degrees; stored as 45 for an orthographic view
    bool orthographic = false;

    friend bool operator==(const PresentationCamera&, const PresentationCamera&) = default;
};

struct PresentationSpotlight {
    std::array<double, 3> position{0, 0, 0};
    std::array<double, 3> direction{0, 0, -1};
    std::array<double, 3> colour{1, 1, 1};
    double intensity = 1.0;
    double innerConeCosine = 1.0;
    double outerConeCosine = 0.9;
    bool enabled = true;
    double fixtureSize = 1.0;

    friend bool operator==(const PresentationSpotlight&, const PresentationSpotlight&) = default;
};

struct DocumentPresentation {
    std::optional<PresentationCamera> camera;
    bool automaticLights = true;                    // the workspace places its own spotlights
    std::vector<PresentationSpotlight> spotlights;  // at most 16
    std::optional<double> ambient;                  // 0 to 1

    // Throws std::invalid_argument with the first rule broken:
    // "presentation_camera_invalid", "presentation_lights_limit",
    // "presentation_lights_automatic", "presentation_light_invalid",
    // "presentation_ambient_invalid".
    void validate() const;

    friend bool operator==(const DocumentPresentation&, const DocumentPresentation&) = default;
};

}  // namespace morvi::document::persistence
