#pragma once
// The named colours of the lighting and background settings, linear RGB.

#include <array>
#include <cstdint>
#include <string_view>

#include "viewport/vec3.h"

namespace morvi::viewport {

// The colours of the three automatic spotlights: a listed name gives its
// colour three times, any other name a mixed set chosen by the seed.
[[nodiscard]] std::array<Vec3, 3> spotlightColourByName(std::string_view name, std::uint64_t seed) noexcept;
// "amber", "warm_white", "neutral_white", "cool_white", "blue", "violet",
// "red", "green" (exact spelling); any other name gives amber.
[[nodiscard]] Vec3 spotlightColour(std::string_view name) noexcept;
// "black", "charcoal", "dark_grey", "mid_grey", "light_grey", "white",
// "navy", "slate" (exact spelling); any other name gives black.
[[nodiscard]] Vec3 backgroundColour(std::string_view name) noexcept;

}  // namespace morvi::viewport
