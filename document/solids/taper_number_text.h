#pragma once

// Numbers in the taper refusals: four significant digits, trailing zeros
// dropped, exponent form for very large or small magnitudes ("12.5",
// "0.0001", "1.235e+05"), with a point whatever the process locale.

#include <string>

namespace morvi::document {

[[nodiscard]] std::string formatTaperNumber(double value);

}  // namespace morvi::document
