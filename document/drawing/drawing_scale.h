#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvi::document {

// Reads one side of a typed drawing scale ("1:2"): 1 to 4 decimal digits with
// a value from 1 to 1000, surrounded by nothing but spaces.
[[nodiscard]] std::optional<std::uint32_t> parseDrawingScaleTerm(std::string text);

}  // namespace morvi::document
