#pragma once

// How values are written next to typed expressions: a number as its shortest
// exact decimal text, a quantity with its unit, the symbol of a length unit.
// The texts do not depend on the process locale.

#include <string>

#include "document/parameters/quantity_kind.h"
#include "geometry/units/length_unit.h"

namespace morvi::document {

// The fewest significant digits that read back as exactly the same double,
// fixed or scientific notation, whichever is shorter (fixed on a tie); "-"
// for a set sign bit (also "-0"), "inf", "nan", "nan(snan)" for a signalling
// NaN and "-nan(ind)" for the NaN that invalid operations produce. A whole
// number in fixed notation shows its exact digits (as std::to_chars does)
// rather than the shortest digits padded with zeros; they differ above 2^53.
[[nodiscard]] std::string formatNumber(double value);

// "m", "in", and "mm" for every other value.
[[nodiscard]] const char* lengthUnitSymbol(geometry::LengthUnit unit) noexcept;

// Numbers bare, angles (degrees) with " deg", lengths (millimetres) in the
// document unit when the conversion is exact, else in millimetres. Throws
// std::invalid_argument "Unknown length unit" for a length in another unit.
[[nodiscard]] std::string formatQuantity(double value, QuantityKind kind, geometry::LengthUnit unit);

}  // namespace morvi::document
