#pragma once

// The texts of the hole enumerations, as files, the agent and panels write
// them, and their parsing. Parsing is exact (no case folding, no trimming);
// a value outside its range has the default text.

#include <optional>
#include <string_view>

#include "document/holes/hole_callout.h"

namespace morvi::document {

// "simple" (also for unknown values), "counterbore", "countersink", "tapped".
[[nodiscard]] std::string_view holeKindName(HoleKind kind) noexcept;
[[nodiscard]] std::optional<HoleKind> parseHoleKind(std::string_view text) noexcept;

// "close", "normal" (also for unknown values), "loose". The fit is also the
// column of a clearance row.
[[nodiscard]] std::string_view holeFitName(HoleFit fit) noexcept;
[[nodiscard]] std::optional<HoleFit> parseHoleFit(std::string_view text) noexcept;

// "iso_metric", "unified_inch", "custom" (also for unknown values).
[[nodiscard]] std::string_view holeStandardName(HoleStandard standard) noexcept;
[[nodiscard]] std::optional<HoleStandard> parseHoleStandard(std::string_view text) noexcept;
// "ISO metric", "Unified inch", "Custom".
[[nodiscard]] std::string_view holeStandardDisplayName(HoleStandard standard) noexcept;
// 1 for the two table standards, 0 for Custom.
[[nodiscard]] unsigned holeTableRevision(HoleStandard standard) noexcept;

// "blind" (also for unknown values), "through_all".
[[nodiscard]] std::string_view holeExtentName(HoleExtent extent) noexcept;
[[nodiscard]] std::optional<HoleExtent> parseHoleExtent(std::string_view text) noexcept;

// "point_118" (also for unknown values), "point_90", "point_120", "flat".
[[nodiscard]] std::string_view holeBottomName(HoleBottom bottom) noexcept;
[[nodiscard]] std::optional<HoleBottom> parseHoleBottom(std::string_view text) noexcept;
// The drill-point angle in degrees: 118, 90, 120, 0 for a flat bottom.
[[nodiscard]] double holeBottomAngle(HoleBottom bottom) noexcept;

}  // namespace morvi::document
