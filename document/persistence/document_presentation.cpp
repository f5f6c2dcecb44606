#include "document/persistence/document_presentation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morvi::document {

bool isUsableDirection(double x, double y, double z) noexcept {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::hypot(x, y, z) > 1e-9;
}

}  // namespace morvi::document

namespace morvi::document::persistence {

namespace {

[[noreturn]] void refuse(const char* code) { throw std::invalid_argument(code); }

bool usable(const std::array<double, 3>& v) { return isUsableDirection(v[0], v[1], v[2]); }

bool finiteNonNegative(double value) { return std::isfinite(value) && value >= 0.0; }

bool validCamera(const PresentationCamera& camera) {
    const double fov = camera.verticalFieldOfView;
    return usable(camera.forward) && usable(camera.up) && std::isfinite(camera.distance) && camera.distance > 0.0 &&
           std::isfinite(fov) && fov > 0.0 && fov < 180.0;
}

bool validSpotlight(const PresentationSpotlight& light) {
    const auto& p = light.position;
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && usable(light.direction) &&
           std::all_of(light.colour.begin(), light.colour.end(), finiteNonNegative) &&
           finiteNonNegative(light.intensity) && std::isfinite(light.innerConeCosine) &&
           std::isfinite(light.outerConeCosine) && light.innerConeCosine <= 1.0 && light.outerConeCosine >= -1.0 &&
           light.innerConeCosine >= light.outerConeCosine && std::isfinite(light.fixtureSize) &&
           light.fixtureSize > 0.0;
}

}  // namespace

void DocumentPresentation::validate() const {
    // The target is a Point3, finite by construction.
    if (camera && !validCamera(*camera)) refuse("presentation_camera_invalid");
    if (spotlights.size() > 16) refuse("presentation_lights_limit");
    if (automaticLights && !spotlights.empty()) refuse("presentation_lights_automatic");
    if (!std::all_of(spotlights.begin(), spotlights.end(), validSpotlight)) refuse("presentation_light_invalid");
    if (ambient && !(std::isfinite(*ambient) && *ambient >= 0.0 && *ambient <= 1.0))
        refuse("presentation_ambient_invalid");
}

}  // namespace morvi::document::persistence
