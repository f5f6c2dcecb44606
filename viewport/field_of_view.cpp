#include "viewport/field_of_view.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace morvi::viewport {

namespace {

constexpr double kDefaultFieldOfView = 45.0;
constexpr double kNarrowestFieldOfView = 10.0;
constexpr double kWidestFieldOfView = 90.0;
constexpr double kOrthographicSliderLimit = 0.05;
constexpr double kSliderAtNarrowest = 0.1;
constexpr double kSliderSpan = 0.9;

}  // namespace

double clampFieldOfView(double degrees) noexcept {
    if (!std::isfinite(degrees)) {
        return kDefaultFieldOfView;
    }
    if (degrees <= 0.0) {
        return 0.0;
    }
    return std::clamp(degrees, kNarrowestFieldOfView, kWidestFieldOfView);
}

double clampPerspectiveFieldOfView(double degrees) noexcept {
    if (!std::isfinite(degrees)) {
        return kDefaultFieldOfView;
    }
    return std::clamp(degrees, kNarrowestFieldOfView, kWidestFieldOfView);
}

double fieldOfViewFromSlider(double slider) noexcept {
    const double s = std::isfinite(slider) ? std::clamp(slider, 0.0, 1.0) : 0.0;
    if (s < kOrthographicSliderLimit) {
        return 0.0;
    }
    const double span = kWidestFieldOfView - kNarrowestFieldOfView;
    const double degrees = std::round(std::max(s - kSliderAtNarrowest, 0.0) * span / kSliderSpan + kNarrowestFieldOfView);
    if (std::abs(degrees - kDefaultFieldOfView) <= 1.0) {
        return kDefaultFieldOfView;
    }
    return clampPerspectiveFieldOfView(degrees);
}

double sliderFromFieldOfView(double degrees) noexcept {
    const double v = clampFieldOfView(degrees);
    if (v <= 0.0) {
        return 0.0;
    }
    return (v - kNarrowestFieldOfView) * kSliderSpan / (kWidestFieldOfView - kNarrowestFieldOfView) +
           kSliderAtNarrowest;
}

std::string fieldOfViewLabel(double degrees) {
    const double v = clampFieldOfView(degrees);
    if (v <= 0.0) {
        return "None";
    }
    if (std::abs(v - kDefaultFieldOfView) <= 0.5) {
        return "Default";
    }
    return std::to_string(static_cast<long long>(std::round(v))) + "\u00B0";
}

}  // namespace morvi::viewport
