#pragma once

#include <string>
#include <string_view>

#include "core/json/value.h"

namespace morvi::ai::json {

// Compact text of a value, numbers at 15 significant digits.
std::string serialize(const Value& value);

// The same with `precision` significant digits, clamped to 1..17.
std::string serialize(const Value& value, int precision);

// Compact text whose numbers carry the fewest digits that read back to the
// same double, laid out as at 15 digits (fixed notation for decimal
// exponents from -4 to 14, scientific otherwise).
std::string serializeShortest(const Value& value);

// Appends the compact text of a value. A number that is not finite is written
// as null: JSON has no spelling for it, and the writer never produces text
// that the parser refuses.
void write(const Value& value, std::string& out, int precision);

// Appends one quoted, escaped JSON string.
void writeString(std::string_view bytes, std::string& out);

}  // namespace morvi::ai::json
