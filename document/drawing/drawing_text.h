#pragma once

// The drawing model's small text rules that annotations and their records
// share: typed keys and decimal figures.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvi::document {

// Blanks and hyphens become underscores and A to Z are lowered; nothing is
// trimmed.
[[nodiscard]] std::string normalisedKey(std::string_view text);

namespace drawing {

// The value in fixed notation with `decimals` (clamped to 0 to 6) decimals.
// Under ISO (standard 0) trailing zeros after the point, then a bare point,
// are dropped; ASME (1) keeps them. A figure of only "-", "0" and "." loses
// its minus sign. Independent of the locale.
[[nodiscard]] std::string formatDecimal(double value, int decimals, std::uint8_t standard);

}  // namespace drawing

}  // namespace morvi::document
