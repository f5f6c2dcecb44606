#include "document/drawing/feature_control_frame.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "document/drawing/drawing_text.h"
#include "document/state/document_state.h"

namespace morvi::document {

namespace gdt_detail {
namespace {

using Category = GdtCategory;

// clang-format off
constexpr GdtCharacteristic characteristicTable[] = {
    {1, "straightness", "Straightness", 0x23E4, Category::form, 0, true, true, false},
    {2, "flatness", "Flatness", 0x23E5, Category::form, 0, false, false, false},
    {3, "circularity", "Circularity", 0x25CB, Category::form, 0, false, false, false},
    {4, "cylindricity", "Cylindricity", 0x232D, Category::form, 0, false, false, false},
    {5, "profile_of_a_line", "Profile of a line", 0x2312, Category::profile, 1, false, false, false},
    {6, "profile_of_a_surface", "Profile of a surface", 0x2313, Category::profile, 1, false, false, false},
    {7, "parallelism", "Parallelism", 0x2225, Category::orientation, 2, true, true, true},
    {8, "perpendicularity", "Perpendicularity", 0x27C2, Category::orientation, 2, true, true, true},
    {9, "angularity", "Angularity", 0x2220, Category::orientation, 2, true, true, true},
    {10, "position", "Position", 0x2316, Category::location, 2, true, true, true},
    {11, "concentricity", "Concentricity", 0x25CE, Category::location, 2, true, false, false},
    {12, "symmetry", "Symmetry", 0x232F, Category::location, 2, false, false, false},
    {13, "circular_runout", "Circular runout", 0x2197, Category::runout, 2, false, false, false},
    {14, "total_runout", "Total runout", 0x2330, Category::runout, 2, false, false, false},
};

constexpr GdtModifier modifierTable[] = {
    {1, "maximum_material", "Maximum material", 0x24C2},
    {2, "least_material", "Least material", 0x24C1},
    {4, "projected_zone", "Projected zone", 0x24C5},
    {8, "free_state", "Free state", 0x24BB},
    {16, "tangent_plane", "Tangent plane", 0x24C9},
    {32, "unequal_disposition", "Unequal disposition", 0x24CA},
};
// clang-format on

constexpr double largestFigure = 1'000'000.0;

bool isCapitalPair(const std::string& letters) {
    return !letters.empty() && letters.size() <= 2 &&
           std::all_of(letters.begin(), letters.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool takesMaterial(std::uint32_t modifiers) noexcept {
    return (modifiers & (gdtMaximumMaterial | gdtLeastMaterial)) != 0;
}

}  // namespace
}  // namespace gdt_detail

std::span<const GdtCharacteristic> gdtCharacteristics() { return gdt_detail::characteristicTable; }

const GdtCharacteristic* gdtCharacteristic(std::uint8_t id) {
    if (id < 1 || id > 14) return nullptr;
    return &gdt_detail::characteristicTable[id - 1];
}

std::span<const GdtModifier> gdtModifiers() { return gdt_detail::modifierTable; }

const char* gdtCategoryName(GdtCategory category) noexcept {
    switch (category) {
        case GdtCategory::profile:
            return "Profile";
        case GdtCategory::orientation:
            return "Orientation";
        case GdtCategory::location:
            return "Location";
        case GdtCategory::runout:
            return "Runout";
        default:
            return "Form";
    }
}

const char* gdtZoneFormKey(GdtZoneForm form) noexcept {
    if (form == GdtZoneForm::diameter) return "diameter";
    if (form == GdtZoneForm::sphericalDiameter) return "spherical_diameter";
    return "none";
}

const char* gdtZoneFormName(GdtZoneForm form) noexcept {
    if (form == GdtZoneForm::diameter) return "Diameter";
    if (form == GdtZoneForm::sphericalDiameter) return "Spherical diameter";
    return "None";
}

GdtZoneForm FeatureControlFrame::zoneForm() const noexcept {
    if (!diameterZone) return GdtZoneForm::none;
    return (modifiers & gdtSphericalZone) != 0 ? GdtZoneForm::sphericalDiameter : GdtZoneForm::diameter;
}

void FeatureControlFrame::setZoneForm(GdtZoneForm form) noexcept {
    diameterZone = form != GdtZoneForm::none;
    if (form == GdtZoneForm::sphericalDiameter) {
        modifiers |= gdtSphericalZone;
    } else {
        modifiers &= ~gdtSphericalZone;
    }
}

std::vector<DatumReference> FeatureControlFrame::datumReferences() const {
    std::vector<DatumReference> used;
    for (const DatumReference& datum : datums) {
        if (!datum.letters.empty()) used.push_back(datum);
    }
    return used;
}

std::string FeatureControlFrame::problem() const {
    using namespace gdt_detail;
    const double t = toleranceValue;
    if (!std::isfinite(t) || std::fabs(t) > largestFigure) return "the tolerance is not a number";
    if (t < 0.0) return "a tolerance cannot be negative";
    if (modifiers >= 128) return "a modifier of the tolerance is not known";
    if ((modifiers & gdtMaximumMaterial) != 0 && (modifiers & gdtLeastMaterial) != 0)
        return "a tolerance takes maximum or least material, not both";
    if (t == 0.0 && !takesMaterial(modifiers))
        return "a tolerance of nothing is taken only with maximum or least material";
    if ((modifiers & gdtSphericalZone) != 0 && !diameterZone) return "a spherical zone is a diameter zone";
    if ((modifiers & gdtProjectedZone) != 0 &&
        (!std::isfinite(projectedHeight) || !(projectedHeight > 0.0) || projectedHeight > largestFigure))
        return "a projected zone takes its height, more than nothing";
    if ((modifiers & gdtUnequalDisposition) != 0 &&
        (!std::isfinite(unequalDisposition) || unequalDisposition < 0.0 || unequalDisposition > largestFigure))
        return "an unequal disposition takes its figure, which cannot be negative";
    std::set<std::string> seen;
    for (const DatumReference& datum : datums) {
        const auto modifier = static_cast<std::uint8_t>(datum.modifier);
        if (datum.letters.empty()) {
            if (modifier != 0) return "a datum modifier stands with its letter";
            continue;
        }
        if (!isCapitalPair(datum.letters)) return "a datum reference is one or two capital letters";
        if (modifier > 2) return "a datum reference's modifier is maximum or least material";
        if (!seen.insert(datum.letters).second) return "the datum letter " + datum.letters + " is repeated";
    }
    return {};
}

std::optional<std::uint8_t> parseGdtCharacteristic(std::string_view text) {
    std::string key = normalisedKey(text);
    if (key == "profile_of_line") key = "profile_of_a_line";
    if (key == "profile_of_surface") key = "profile_of_a_surface";
    if (key == "roundness") key = "circularity";
    if (key == "coaxiality") key = "concentricity";
    for (const GdtCharacteristic& row : gdtCharacteristics()) {
        if (key == row.key) return row.id;
    }
    return std::nullopt;
}

std::optional<GdtZoneForm> parseGdtZoneForm(std::string_view text) {
    const std::string key = normalisedKey(text);
    if (key == "none") return GdtZoneForm::none;
    if (key == "diameter" || key == "round") return GdtZoneForm::diameter;
    if (key == "spherical_diameter" || key == "spherical" || key == "sphere") return GdtZoneForm::sphericalDiameter;
    return std::nullopt;
}

std::vector<GdtRuleBreach> gdtRuleBreaches(const FeatureControlFrame& frame,
                                           const std::vector<std::string>& drawingLetters) {
    const GdtCharacteristic* row = gdtCharacteristic(frame.characteristic);
    if (row == nullptr) return {};
    const std::string label = row->label;
    const std::vector<DatumReference> references = frame.datumReferences();
    std::vector<GdtRuleBreach> breaches;
    if (row->datums == 0 && !references.empty())
        breaches.push_back({"datum_references", label + " is a tolerance of form and takes no datum reference"});
    if (row->datums == 2 && references.empty())
        breaches.push_back({"datum_references", label + " needs at least one datum reference"});
    if (frame.diameterZone && !row->diameterZone)
        breaches.push_back({"diameter_zone",
                            "A diameter zone is taken only with Straightness, Parallelism, Perpendicularity, "
                            "Angularity, Position and Concentricity, not " +
                                label});
    if (gdt_detail::takesMaterial(frame.modifiers) && !row->materialModifiers)
        breaches.push_back({"material_modifier",
                            "Maximum and least material are taken on the tolerance only with Straightness, "
                            "Parallelism, Perpendicularity, Angularity and Position, not " +
                                label});
    if ((frame.modifiers & gdtProjectedZone) != 0 && !row->projectedZone)
        breaches.push_back({"projected_zone",
                            "A projected zone is taken only with Parallelism, Perpendicularity, Angularity and "
                            "Position, not " +
                                label});
    const bool datumModified = std::any_of(references.begin(), references.end(),
                                           [](const DatumReference& d) { return d.modifier != DatumModifier::none; });
    if (!row->materialModifiers && datumModified)
        breaches.push_back({"datum_modifier",
                            "A datum reference takes a modifier only where the tolerance may take "
                            "one, and " +
                                label + " may not"});
    for (const DatumReference& datum : references) {
        if (std::find(drawingLetters.begin(), drawingLetters.end(), datum.letters) == drawingLetters.end())
            breaches.push_back(
                {"datum_letter_missing", "No datum feature symbol of the drawing carries the letter " + datum.letters});
    }
    return breaches;
}

std::vector<std::string> drawingDatumLetters(const DocumentState& state) {
    constexpr std::uint8_t datumFeatureSymbol = 5;
    std::vector<std::string> letters;
    for (const DrawingAnnotation& annotation : state.annotations) {
        if (annotation.kind != datumFeatureSymbol || annotation.letters.empty()) continue;
        if (std::find(letters.begin(), letters.end(), annotation.letters) == letters.end())
            letters.push_back(annotation.letters);
    }
    return letters;
}

std::string nextFreeDatumLetter(const std::vector<std::string>& used) {
    const auto unused = [&](const std::string& candidate) {
        return std::find(used.begin(), used.end(), candidate) == used.end();
    };
    for (const char letter : gdtDatumAlphabet) {
        if (unused(std::string(1, letter))) return std::string(1, letter);
    }
    for (const char first : gdtDatumAlphabet) {
        for (const char second : gdtDatumAlphabet) {
            const std::string pair{first, second};
            if (unused(pair)) return pair;
        }
    }
    return {};
}

std::string formatToleranceValue(double value, const DrawingAnnotationSettings& settings) {
    int decimals = 6;
    for (int d = 0; d <= 5; ++d) {
        const double scaled = value * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6) {
            decimals = d;
            break;
        }
    }
    if (settings.standard == 1) decimals = std::max<int>(decimals, settings.lengthDecimals);
    return drawing::formatDecimal(value, decimals, settings.standard);
}

}  // namespace morvi::document
