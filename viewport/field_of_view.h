#pragma once
// The field-of-view values a person picks: clamping, the 0..1 slider of the
// view settings and its label. 0 means orthographic; 45 is the default view.

#include <string>

namespace morvi::viewport {

// Non-finite: 45; not above 0: 0 (orthographic); otherwise within 10..90.
[[nodiscard]] double clampFieldOfView(double degrees) noexcept;
// Non-finite: 45; otherwise within 10..90, never orthographic.
[[nodiscard]] double clampPerspectiveFieldOfView(double degrees) noexcept;
// Below 0.05: orthographic; 0.1 … 1 map to 10 … 90 degrees in whole degrees,
// snapping to 45 within one degree of it.
[[nodiscard]] double fieldOfViewFromSlider(double slider) noexcept;
// The inverse of fieldOfViewFromSlider, without the snapping.
[[nodiscard]] double sliderFromFieldOfView(double degrees) noexcept;
// "None", "Default", or the whole degrees followed by the degree sign.
[[nodiscard]] std::string fieldOfViewLabel(double degrees);

}  // namespace morvi::viewport
