#pragma once

// Text functions over the names an expression mentions, without evaluating
// it: which parameters it uses, whether it uses the curve variable t, whether
// a proposed parameter name is acceptable, and renaming inside expressions.
// They scan numbers and names exactly as the evaluator does.

#include <string>
#include <string_view>
#include <vector>

#include "document/parameters/expression_scanner.h"

namespace morvi::document {

// The lower-cased names that are not reserved, each once, in order of first
// appearance (unknown names included; units, functions, constants and t
// never).
[[nodiscard]] std::vector<std::string> expressionNames(std::string_view text);

// One of the names is exactly t or T.
[[nodiscard]] bool expressionUsesCurveParameter(std::string_view text);

// Every name equal to `oldName` (ignoring A-Z case) replaced by `newName`;
// longer names that contain it and letters inside numbers stay.
[[nodiscard]] std::string replaceIdentifierInExpression(std::string_view text, std::string_view oldName,
                                                        std::string_view newName);

// Lower-cased, one of the 21 names of the language.
[[nodiscard]] bool isReservedExpressionName(std::string_view name) noexcept;

// 1 to 64 bytes, an ASCII letter or "_" first, then ASCII letters, digits
// and "_". Reserved names are not looked at.
[[nodiscard]] bool isValidExpressionName(std::string_view name) noexcept;

// How the evaluator's message for a name it does not know begins; the name
// follows, closed by a quote.
inline constexpr std::string_view kUnknownNamePrefix = "Unknown name '";

// The text without the spaces before and after it (typed entries may pad
// either side of a name or an expression).
[[nodiscard]] std::string_view trimSpaces(std::string_view text) noexcept;

}  // namespace morvi::document
