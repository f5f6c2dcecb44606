#include "document/holes/hole_names.h"

#include <array>
#include <cstddef>

namespace morvi::document {

namespace {

template <class Enum, std::size_t N>
std::string_view nameOf(const std::array<std::string_view, N>& names, Enum value, std::size_t fallback) noexcept {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : names[fallback];
}

template <class Enum, std::size_t N>
std::optional<Enum> parseName(const std::array<std::string_view, N>& names, std::string_view text) noexcept {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 4> kKinds{"simple", "counterbore", "countersink", "tapped"};
constexpr std::array<std::string_view, 3> kFits{"close", "normal", "loose"};
constexpr std::array<std::string_view, 3> kStandards{"iso_metric", "unified_inch", "custom"};
constexpr std::array<std::string_view, 3> kStandardDisplayNames{"ISO metric", "Unified inch", "Custom"};
constexpr std::array<std::string_view, 2> kExtents{"blind", "through_all"};
constexpr std::array<std::string_view, 4> kBottoms{"point_118", "point_90", "point_120", "flat"};

}  // namespace

std::string_view holeKindName(HoleKind kind) noexcept { return nameOf(kKinds, kind, 0); }
std::optional<HoleKind> parseHoleKind(std::string_view text) noexcept { return parseName<HoleKind>(kKinds, text); }

std::string_view holeFitName(HoleFit fit) noexcept { return nameOf(kFits, fit, 1); }
std::optional<HoleFit> parseHoleFit(std::string_view text) noexcept { return parseName<HoleFit>(kFits, text); }

std::string_view holeStandardName(HoleStandard standard) noexcept { return nameOf(kStandards, standard, 2); }
std::optional<HoleStandard> parseHoleStandard(std::string_view text) noexcept {
    return parseName<HoleStandard>(kStandards, text);
}
std::string_view holeStandardDisplayName(HoleStandard standard) noexcept {
    return nameOf(kStandardDisplayNames, standard, 2);
}
unsigned holeTableRevision(HoleStandard standard) noexcept {
    return standard == HoleStandard::isoMetric || standard == HoleStandard::unifiedInch ? 1U : 0U;
}

std::string_view holeExtentName(HoleExtent extent) noexcept { return nameOf(kExtents, extent, 0); }
std::optional<HoleExtent> parseHoleExtent(std::string_view text) noexcept {
    return parseName<HoleExtent>(kExtents, text);
}

std::string_view holeBottomName(HoleBottom bottom) noexcept { return nameOf(kBottoms, bottom, 0); }
std::optional<HoleBottom> parseHoleBottom(std::string_view text) noexcept {
    return parseName<HoleBottom>(kBottoms, text);
}
double holeBottomAngle(HoleBottom bottom) noexcept {
    switch (bottom) {
        case HoleBottom::point90:
            return 90.0;
        case HoleBottom::point120:
            return 120.0;
        case HoleBottom::flat:
            return 0.0;
        default:
            return 118.0;
    }
}

}  // namespace morvi::document
