#pragma once

// Geometric tolerancing: the fourteen characteristics with their rules, the
// modifiers, the datum letters, and the feature control frame a drawing
// annotation holds, with its value check, its rule check against the
// characteristic and the drawing's datums, and the text of its figure.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvi::document {

class DocumentState;
struct DrawingAnnotationSettings;

enum class GdtCategory : std::uint8_t { form = 0, profile = 1, orientation = 2, location = 3, runout = 4 };

struct GdtCharacteristic {
    std::uint8_t id;  // 1 to 14
    const char* key;
    const char* label;
    std::uint32_t symbol;  // Unicode code point
    GdtCategory category;
    std::uint8_t datums;  // 0 none, 1 may take references, 2 needs at least one
    bool diameterZone;
    bool materialModifiers;
    bool projectedZone;
};

struct GdtModifier {
    std::uint32_t bit;
    const char* key;
    const char* label;
    std::uint32_t symbol;
};

// Modifier bits of a frame; bit 64 marks a diameter zone as spherical.
inline constexpr std::uint32_t gdtMaximumMaterial = 1;
inline constexpr std::uint32_t gdtLeastMaterial = 2;
inline constexpr std::uint32_t gdtProjectedZone = 4;
inline constexpr std::uint32_t gdtUnequalDisposition = 32;
inline constexpr std::uint32_t gdtSphericalZone = 64;

// The datum letters, without I, O and Q.
inline constexpr std::string_view gdtDatumAlphabet = "ABCDEFGHJKLMNPRSTUVWXYZ";

[[nodiscard]] std::span<const GdtCharacteristic> gdtCharacteristics();
// The row of the id, null outside 1 to 14.
[[nodiscard]] const GdtCharacteristic* gdtCharacteristic(std::uint8_t id);
[[nodiscard]] std::span<const GdtModifier> gdtModifiers();
[[nodiscard]] const char* gdtCategoryName(GdtCategory category) noexcept;  // any other value "Form"

enum class DatumModifier : std::uint8_t { none = 0, maximumMaterial = 1, leastMaterial = 2 };

struct DatumReference {
    std::string letters;  // empty when the slot is unused
    DatumModifier modifier = DatumModifier::none;

    friend bool operator==(const DatumReference&, const DatumReference&) = default;
};

enum class GdtZoneForm : std::uint8_t { none = 0, diameter = 1, sphericalDiameter = 2 };

[[nodiscard]] const char* gdtZoneFormKey(GdtZoneForm form) noexcept;   // any other value "none"
[[nodiscard]] const char* gdtZoneFormName(GdtZoneForm form) noexcept;  // any other value "None"

struct FeatureControlFrame {
    std::uint8_t characteristic = 0;
    bool diameterZone = false;
    double toleranceValue = 0.0;  // mm
    std::uint32_t modifiers = 0;
    double projectedHeight = 0.0;          // mm, with the projected-zone bit
    double unequalDisposition = 0.0;       // mm, with the unequal-disposition bit
    std::array<DatumReference, 3> datums;  // primary, secondary, tertiary

    [[nodiscard]] GdtZoneForm zoneForm() const noexcept;
    void setZoneForm(GdtZoneForm form) noexcept;
    // The references in use, in slot order.
    [[nodiscard]] std::vector<DatumReference> datumReferences() const;
    // The first fault of the values as a sentence; empty when there is none.
    [[nodiscard]] std::string problem() const;

    friend bool operator==(const FeatureControlFrame&, const FeatureControlFrame&) = default;
};

struct GdtRuleBreach {
    std::string rule;
    std::string sentence;

    friend bool operator==(const GdtRuleBreach&, const GdtRuleBreach&) = default;
};

// After normalisedKey, with the aliases "profile_of_line", "profile_of_surface",
// "roundness" and "coaxiality".
[[nodiscard]] std::optional<std::uint8_t> parseGdtCharacteristic(std::string_view text);
[[nodiscard]] std::optional<GdtZoneForm> parseGdtZoneForm(std::string_view text);

// The rules of the frame's characteristic it breaks, and its datum letters
// that no datum feature symbol of the drawing carries.
[[nodiscard]] std::vector<GdtRuleBreach> gdtRuleBreaches(const FeatureControlFrame& frame,
                                                         const std::vector<std::string>& drawingLetters);

// The letters of the drawing's datum feature symbols, each once, in order.
[[nodiscard]] std::vector<std::string> drawingDatumLetters(const DocumentState& state);
// The first unused letter, then the first unused pair; empty when all are used.
[[nodiscard]] std::string nextFreeDatumLetter(const std::vector<std::string>& used);
// The figure with the fewest decimals that show it (at least the drawing's
// length decimals under ASME).
[[nodiscard]] std::string formatToleranceValue(double value, const DrawingAnnotationSettings& settings);

}  // namespace morvi::document
