#include "document/parameters/expression_scanner.h"

namespace morvi::document {

std::string asciiLower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = asciiLowerByte(c);
    return lowered;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLowerByte(a[i]) != asciiLowerByte(b[i])) return false;
    }
    return true;
}

std::size_t numberLengthAt(std::string_view text, std::size_t position) noexcept {
    std::size_t i = position;
    const std::size_t n = text.size();
    std::size_t digits = 0;
    while (i < n && isAsciiDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        std::size_t j = i + 1;
        std::size_t fraction = 0;
        while (j < n && isAsciiDigit(text[j])) ++j, ++fraction;
        if (digits == 0 && fraction == 0) return 0;
        i = j;
    } else if (digits == 0) {
        return 0;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < n && isAsciiDigit(text[j])) {
            while (j < n && isAsciiDigit(text[j])) ++j;
            i = j;
        }
    }
    return i - position;
}

std::size_t nameEndAt(std::string_view text, std::size_t position) noexcept {
    std::size_t i = position;
    while (i < text.size() && isNameByte(text[i])) ++i;
    return i;
}

}  // namespace morvi::document
