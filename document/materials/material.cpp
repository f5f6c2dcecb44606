#include "document/materials/material.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "document/text/scalar_text.h"

namespace morvi::document {

namespace {

[[noreturn]] void refuse(const char* code) { throw std::invalid_argument(code); }

bool validPhysicalValue(const std::optional<double>& value) {
    return !value || (std::isfinite(*value) && *value >= 0.0);
}

bool validChannel(double channel) { return std::isfinite(channel) && channel >= 0.0 && channel <= 1.0; }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void Material::validate() const {
    if (!scalarLengthWithin(id, 1, 64)) refuse("material_id_invalid");
    if (!scalarLengthWithin(name, 1, 80)) refuse("material_name_invalid");
    if (group.empty() || group.size() > 8 ||
        !std::all_of(group.begin(), group.end(), [](const std::string& g) { return scalarLengthWithin(g, 1, 64); }))
        refuse("material_group_invalid");
    if (!scalarLengthWithin(designation, 0, 120) || !scalarLengthWithin(source, 0, 200))
        refuse("material_text_too_long");
    if (!validPhysicalValue(density) || !validPhysicalValue(yieldStrength) || !validPhysicalValue(tensileStrength) ||
        !validPhysicalValue(youngsModulus))
        refuse("material_property_invalid");
    if (poissonRatio && !(std::isfinite(*poissonRatio) && *poissonRatio >= -1.0 && *poissonRatio < 0.5))
        refuse("material_property_invalid");
    if (!validChannel(colour.red) || !validChannel(colour.green) || !validChannel(colour.blue) ||
        !std::isfinite(opacity) || !(opacity > 0.0) || opacity > 1.0 || static_cast<std::uint8_t>(finish) >= 4 ||
        static_cast<std::uint8_t>(glow) >= 3)
        refuse("material_appearance_invalid");
}

const Material& noMaterial() {
    static const Material none = [] {
        Material m;
        m.id = "none";
        m.name = "No material";
        m.group.clear();
        m.builtIn = true;
        return m;
    }();
    return none;
}

std::string materialColourHex(const MaterialColour& colour) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (double channel : {colour.red, colour.green, colour.blue}) {
        // A NaN channel has no place in 0..1; it is written as 00.
        const double clamped = std::isnan(channel) ? 0.0 : std::clamp(channel, 0.0, 1.0);
        const auto value = static_cast<unsigned>(std::round(clamped * 255.0));
        text += digits[value >> 4];
        text += digits[value & 0xFU];
    }
    return text;
}

std::optional<MaterialColour> parseMaterialColourHex(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    double channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hexDigitValue(text[1 + 2 * i]);
        const int low = hexDigitValue(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = (high * 16 + low) / 255.0;
    }
    return MaterialColour{channels[0], channels[1], channels[2]};
}

const char* materialFinishName(MaterialFinish finish) noexcept {
    switch (finish) {
        case MaterialFinish::matte:
            return "matte";
        case MaterialFinish::gloss:
            return "gloss";
        case MaterialFinish::polished:
            return "polished";
        default:
            return "satin";
    }
}

const char* materialGlowName(MaterialGlow glow) noexcept {
    switch (glow) {
        case MaterialGlow::soft:
            return "soft";
        case MaterialGlow::bright:
            return "bright";
        default:
            return "off";
    }
}

std::optional<MaterialFinish> parseMaterialFinish(const std::string& text) {
    for (auto finish :
         {MaterialFinish::matte, MaterialFinish::satin, MaterialFinish::gloss, MaterialFinish::polished}) {
        if (text == materialFinishName(finish)) return finish;
    }
    return std::nullopt;
}

std::optional<MaterialGlow> parseMaterialGlow(const std::string& text) {
    for (auto glow : {MaterialGlow::off, MaterialGlow::soft, MaterialGlow::bright}) {
        if (text == materialGlowName(glow)) return glow;
    }
    return std::nullopt;
}

double materialFinishShine(MaterialFinish finish) noexcept {
    switch (finish) {
        case MaterialFinish::matte:
            return 0.0;
        case MaterialFinish::gloss:
            return 0.45;
        case MaterialFinish::polished:
            return 0.7;
        default:
            return 0.25;
    }
}

MaterialGlowEmission materialGlowEmission(const MaterialColour& colour, MaterialGlow glow) noexcept {
    double strength = 0.0;
    double factor = 1.0;
    if (glow == MaterialGlow::soft) {
        strength = 0.55;
        factor = 0.5;
    } else if (glow == MaterialGlow::bright) {
        strength = 1.0;
        factor = 0.2;
    } else {
        return {{0.0, 0.0, 0.0}, 1.0};
    }
    const double largest = std::max({colour.red, colour.green, colour.blue});
    if (largest > 0.000001)
        return {{strength * colour.red / largest, strength * colour.green / largest, strength * colour.blue / largest},
                factor};
    return {{strength, strength, strength}, factor};
}

}  // namespace morvi::document
