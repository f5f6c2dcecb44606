#include "document/parameters/quantity_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace morvi::document {

namespace {

constexpr std::uint64_t kExponentBits = 0x7FF0000000000000ULL;
constexpr std::uint64_t kMantissaBits = 0x000FFFFFFFFFFFFFULL;
constexpr std::uint64_t kQuietBit = 0x0008000000000000ULL;
constexpr std::uint64_t kSignBit = 0x8000000000000000ULL;

// Shortest round-trip digits of a finite, non-negative value as an integer
// digit string and the power of ten it is scaled by.
struct ShortestDigits {
    std::string digits;
    int exponent = 0;
};

ShortestDigits shortestDigits(double magnitude) {
    char buffer[64];
    // Scientific form gives exactly the shortest digits: d[.ddd]e±xx.
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    ShortestDigits result;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') result.digits.push_back(text[i]);
    }
    int scientificExponent = 0;
    const char* first = text.data() + e + 1;
    if (*first == '+') ++first;
    std::from_chars(first, text.data() + text.size(), scientificExponent);
    result.exponent = scientificExponent - static_cast<int>(result.digits.size()) + 1;
    return result;
}

std::string fixedNotation(double magnitude, const std::string& digits, int exponent) {
    const int n = static_cast<int>(digits.size());
    if (exponent == 0) return digits;
    if (exponent > 0) {
        // A whole number in fixed notation: its exact digits are as short as
        // the shortest digits padded with zeros, and equal the value (they
        // differ only above 2^53).
        char buffer[32];
        const std::to_chars_result written =
            std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 0);
        return std::string(buffer, written.ptr);
    }
    if (-exponent < n) {
        const auto point = static_cast<std::size_t>(n + exponent);
        return digits.substr(0, point) + "." + digits.substr(point);
    }
    return "0." + std::string(static_cast<std::size_t>(-exponent - n), '0') + digits;
}

std::string scientificNotation(const std::string& digits, int exponent) {
    std::string text(1, digits.front());
    if (digits.size() > 1) text += "." + digits.substr(1);
    const int power = exponent + static_cast<int>(digits.size()) - 1;
    text += power < 0 ? "e-" : "e+";
    const int size = std::abs(power);
    if (size < 10) text += '0';
    text += std::to_string(size);
    return text;
}

std::string nanText(std::uint64_t bits) {
    const std::uint64_t payload = bits & kMantissaBits;
    if ((bits & kSignBit) && payload == kQuietBit) return "nan(ind)";
    return (payload & kQuietBit) ? "nan" : "nan(snan)";
}

}  // namespace

std::string formatNumber(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::string text = (bits & kSignBit) ? "-" : "";
    if ((bits & kExponentBits) == kExponentBits) return text + ((bits & kMantissaBits) ? nanText(bits) : "inf");
    const ShortestDigits shortest = shortestDigits(std::fabs(value));
    const int n = static_cast<int>(shortest.digits.size());
    const int e = shortest.exponent;
    const bool fixed = n == 1 ? (e >= -3 && e <= 4) : (e >= -(n + 3) && e <= 5);
    return text +
           (fixed ? fixedNotation(std::fabs(value), shortest.digits, e) : scientificNotation(shortest.digits, e));
}

const char* lengthUnitSymbol(geometry::LengthUnit unit) noexcept {
    switch (unit) {
        case geometry::LengthUnit::metres:
            return "m";
        case geometry::LengthUnit::inches:
            return "in";
        default:
            return "mm";
    }
}

std::string formatQuantity(double value, QuantityKind kind, geometry::LengthUnit unit) {
    if (kind == QuantityKind::number) return formatNumber(value);
    if (kind == QuantityKind::angle) return formatNumber(value) + " deg";
    const double factor = geometry::millimetresPerUnit(unit);
    const double inUnit = value / factor;
    if (inUnit * factor == value) return formatNumber(inUnit) + " " + lengthUnitSymbol(unit);
    return formatNumber(value) + " mm";
}

}  // namespace morvi::document
