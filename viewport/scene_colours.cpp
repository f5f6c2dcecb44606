#include "viewport/scene_colours.h"

#include <cmath>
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

Vec3 spotlightColour(std::string_view name) noexcept {
    for (const NamedSceneColour& entry : kSpotlightColours) {
        if (entry.name == name) {
            return entry.colour;
        }
    }
    return kSpotlightColours[0].colour;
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
