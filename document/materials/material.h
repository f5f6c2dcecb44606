#pragma once

// A material: the physical values a body takes from it and how it looks.
// Documents keep copies of the materials their bodies use.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvi::document {

struct MaterialColour {
    double red = 0.0;  // each 0 to 1
    double green = 0.0;
    double blue = 0.0;

    friend bool operator==(const MaterialColour&, const MaterialColour&) = default;
};

enum class MaterialFinish : std::uint8_t { matte = 0, satin = 1, gloss = 2, polished = 3 };
enum class MaterialGlow : std::uint8_t { off = 0, soft = 1, bright = 2 };

struct Material {
    std::string id;  // "none", a built-in's fixed text, or "custom-" and a number
    std::string name;
    std::vector<std::string> group{"Custom"};  // outermost first
    std::string designation;
    std::string source;
    std::optional<double> density;          // kg/m3
    std::optional<double> yieldStrength;    // Pa
    std::optional<double> tensileStrength;  // Pa
    std::optional<double> youngsModulus;    // Pa
    std::optional<double> poissonRatio;
    MaterialColour colour{0.62, 0.48, 0.10};
    double opacity = 1.0;
    MaterialFinish finish = MaterialFinish::satin;
    MaterialGlow glow = MaterialGlow::off;
    bool builtIn = false;

    // Throws std::invalid_argument with the code of the first rule broken:
    // "material_id_invalid", "material_name_invalid",
    // "material_group_invalid", "material_text_too_long",
    // "material_property_invalid" or "material_appearance_invalid". Text
    // limits count Unicode scalar values; ill-formed UTF-8 breaks them.
    void validate() const;

    // Every field; optional values present in both and equal, so a NaN is
    // never equal.
    friend bool operator==(const Material&, const Material&) = default;
};

// The one shared record for "no material"; never validated or stored.
[[nodiscard]] const Material& noMaterial();

struct MaterialGlowEmission {
    MaterialColour emission;
    double surfaceFactor = 1.0;

    friend bool operator==(const MaterialGlowEmission&, const MaterialGlowEmission&) = default;
};

// "#" and two upper-case hexadecimal digits per channel, each clamped to 0..1,
// times 255, rounded half away from zero.
[[nodiscard]] std::string materialColourHex(const MaterialColour& colour);
// Exactly "#" and six hexadecimal digits of either case.
[[nodiscard]] std::optional<MaterialColour> parseMaterialColourHex(const std::string& text);

[[nodiscard]] const char* materialFinishName(MaterialFinish finish) noexcept;  // out of range: "satin"
[[nodiscard]] const char* materialGlowName(MaterialGlow glow) noexcept;        // out of range: "off"
[[nodiscard]] std::optional<MaterialFinish> parseMaterialFinish(const std::string& text);
[[nodiscard]] std::optional<MaterialGlow> parseMaterialGlow(const std::string& text);

// The shine a renderer's surface takes from a finish.
[[nodiscard]] double materialFinishShine(MaterialFinish finish) noexcept;
// The emission colour and surface factor a renderer takes from a glow.
[[nodiscard]] MaterialGlowEmission materialGlowEmission(const MaterialColour& colour, MaterialGlow glow) noexcept;

}  // namespace morvi::document
