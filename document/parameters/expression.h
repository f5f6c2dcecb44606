#pragma once

// Typed expressions: numbers with units, parameter names, pi and e, thirteen
// functions and + - * / % ^ with parentheses, evaluated in one left-to-right
// pass while tracking the physical dimension (powers of length and angle).
// Lengths are millimetres and angles degrees in every value taken and given.
// Bad input never throws: the first error ends the evaluation with one
// message.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/parameters/quantity_kind.h"
#include "geometry/units/length_unit.h"

namespace morvi::document {

// Powers of length and of angle, each within -8 to 8.
struct Dimension {
    std::int8_t length = 0;
    std::int8_t angle = 0;

    friend bool operator==(const Dimension&, const Dimension&) = default;
};

inline constexpr Dimension kPlainDimension{0, 0};
inline constexpr Dimension kLengthDimension{1, 0};
inline constexpr Dimension kAngleDimension{0, 1};

[[nodiscard]] constexpr Dimension dimensionOf(QuantityKind kind) noexcept {
    return kind == QuantityKind::length ? kLengthDimension
                                        : (kind == QuantityKind::angle ? kAngleDimension : kPlainDimension);
}

// "a number", "a length", "an angle", "an area", "a volume" or "a mixed
// quantity".
[[nodiscard]] const char* quantityKindName(Dimension dimension) noexcept;

// The names of the language, which no parameter may take.
inline constexpr std::array<std::string_view, 21> reservedExpressionNames{
    "pi",   "e",    "sqrt", "abs", "floor", "ceil", "round", "sin", "cos", "tan", "asin",
    "acos", "atan", "mm",   "cm",  "m",     "in",   "ft",    "deg", "rad", "t"};

struct ExpressionVariable {
    std::string name;
    double value = 0.0;  // millimetres, degrees or plain
    QuantityKind kind = QuantityKind::number;

    friend bool operator==(const ExpressionVariable&, const ExpressionVariable&) = default;
};

struct ExpressionContext {
    // What the result must be; absent: a number, a length or an angle.
    std::optional<QuantityKind> expectedKind;
    geometry::LengthUnit lengthUnit = geometry::LengthUnit::millimetres;
    // A plain number may be taken as a length in `lengthUnit` where a length
    // is needed.
    bool bareNumbersUseLengthUnit = false;
    std::vector<ExpressionVariable> variables;
    double curveParameter = 0.0;
    bool curveParameterAllowed = false;  // t may be used
    // Skips the checks for non-finite results, negative square roots, arcsine
    // and arccosine domains, zero divisors and the final range.
    bool lenient = false;
    std::uint64_t maxLength = 512;  // bytes
};

struct ExpressionResult {
    double value = 0.0;  // meaningful only when ok
    bool ok = false;
    QuantityKind kind = QuantityKind::number;
    // Names in their stored form and implied units written out.
    std::string normalizedText;
    // Lower-cased as typed, in order of first use, each once.
    std::vector<std::string> names;
    bool usesCurveParameter = false;
    std::string error;
};

struct NamedValue {
    std::string name;
    double value = 0.0;
};

struct ExpressionValueContext {
    QuantityKind kind = QuantityKind::number;
    geometry::LengthUnit lengthUnit = geometry::LengthUnit::millimetres;
    bool trigInDegrees = true;
    std::vector<NamedValue> values;
    std::uint64_t maxLength = 512;
};

struct ExpressionValueResult {
    double value = 0.0;
    bool ok = false;
    std::string error;
};

// Dimensions on, trigonometry in degrees.
[[nodiscard]] ExpressionResult evaluateExpression(std::string_view text, const ExpressionContext& context);

// The same with the names given apart (the context's own list is not used),
// so that callers evaluating many texts against one list copy nothing.
[[nodiscard]] ExpressionResult evaluateExpression(std::string_view text, const ExpressionContext& context,
                                                  std::span<const ExpressionVariable> variables);

// A plain numeric entry: dimensions only when `kind` is not a number, every
// named value a plain number, t not special, nothing lenient. A length result
// is returned in document units.
[[nodiscard]] ExpressionValueResult evaluateExpressionValue(std::string_view text,
                                                            const ExpressionValueContext& context);

}  // namespace morvi::document
