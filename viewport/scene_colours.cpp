#include "viewport/scene_colours.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "viewport/vec3.h"

namespace morvi::viewport {

namespace {

struct NamedSceneColour {
    std::string_view name;
    Vec3 colour;
};

constexpr NamedSceneColour kSpotlightColours[] = {
    {"amber", {1.0, 0.72, 0.42}},       {"warm_white", {1.0, 0.88, 0.68}}, {"neutral_white", {1.0, 1.0, 1.0}},
    {"cool_white", {0.72, 0.86, 1.0}},  {"blue", {0.42, 0.66, 1.0}},       {"violet", {0.70, 0.48, 1.0}},
    {"red", {1.0, 0.38, 0.30}},         {"green", {0.38, 1.0, 0.64}},
};

// 8-bit sRGB triples.
constexpr NamedSceneColour kBackgroundColours[] = {
    {"black", {0, 0, 0}},           {"charcoal", {30, 31, 34}},  {"dark_grey", {56, 58, 62}},
    {"mid_grey", {104, 106, 110}},  {"light_grey", {192, 194, 198}}, {"white", {255, 255, 255}},
    {"navy", {12, 22, 44}},         {"slate", {46, 56, 72}},
};

double linearBackgroundChannel(double srgb) noexcept { return std::pow(srgb / 255.0, 2.2); }

}  // namespace

std::array<Vec3, 3> spotlightColourByName(std::string_view name, std::uint64_t seed) noexcept {
    for (const NamedSceneColour& entry : kSpotlightColours) {
        if (entry.name == name) {
            return {entry.colour, entry.colour, entry.colour};
        }
    }
    // One SplitMix64 step: a fixed, well-spread choice for each seed.
    std::uint64_t x = seed + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    const std::uint64_t first = (x ^ (x >> 31)) & 7u;
    return {kSpotlightColours[first].colour, kSpotlightColours[(first + 3) & 7u].colour,
            kSpotlightColours[(first + 6) & 7u].colour};
}

Vec3 spotlightColour(std::string_view name) noexcept {
    for (const NamedSceneColour& entry : kSpotlightColours) {
        if (entry.name == name) {
            return entry.colour;
        }
    }
    return spotlightColourByName(kSpotlightColours[0].name, 0)[0];
}

Vec3 backgroundColour(std::string_view name) noexcept {
    for (const NamedSceneColour& entry : kBackgroundColours) {
        if (entry.name == name) {
            return {linearBackgroundChannel(entry.colour.x), linearBackgroundChannel(entry.colour.y),
                    linearBackgroundChannel(entry.colour.z)};
        }
    }
    return {};
}

}  // namespace morvi::viewport
