#pragma once

#include <cstdint>

namespace morvi::geometry {

// How lengths are shown and typed; documents always store millimetres.
enum class LengthUnit : std::uint8_t { millimetres = 0, metres = 1, inches = 2 };

[[nodiscard]] double millimetresPerUnit(LengthUnit unit);

// value x factor(from) / factor(to); the source unit is examined first.
[[nodiscard]] double convertLength(double value, LengthUnit from, LengthUnit to);

}  // namespace morvi::geometry
