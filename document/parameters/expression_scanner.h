#pragma once

// The byte classes and the number rule that the expression evaluator and the
// expression-name scanner share, so that both read "1e5" as one number and
// never take its exponent for a name. Everything is ASCII and independent of
// the process locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace morvi::document {

[[nodiscard]] constexpr bool isAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool isAsciiLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
[[nodiscard]] constexpr bool isNameStart(char c) noexcept { return isAsciiLetter(c) || c == '_'; }
[[nodiscard]] constexpr bool isNameByte(char c) noexcept { return isNameStart(c) || isAsciiDigit(c); }
[[nodiscard]] constexpr char asciiLowerByte(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A copy with A to Z lowered and every other byte unchanged.
[[nodiscard]] std::string asciiLower(std::string_view text);

// Equal after lowering A to Z only.
[[nodiscard]] bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

// The byte count of the longest decimal number at `position`: digits with an
// optional point and fraction, or a point and digits, then an optional
// exponent (e or E, an optional sign, digits). No sign, no hexadecimal, no
// infinity or NaN. Zero when no number starts there.
[[nodiscard]] std::size_t numberLengthAt(std::string_view text, std::size_t position) noexcept;

// The end of the name starting at `position` (a name byte run).
[[nodiscard]] std::size_t nameEndAt(std::string_view text, std::size_t position) noexcept;

}  // namespace morvi::document
