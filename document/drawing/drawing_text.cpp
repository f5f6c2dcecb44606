#include "document/drawing/drawing_text.h"

#include <algorithm>
#include <charconv>

namespace morvi::document {

std::string normalisedKey(std::string_view text) {
    std::string key(text);
    for (char& c : key) {
        if (c == ' ' || c == '-') {
            c = '_';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

namespace drawing {

std::string formatDecimal(double value, int decimals, std::uint8_t standard) {
    decimals = std::clamp(decimals, 0, 6);
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    if (standard == 0 && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

}  // namespace drawing

}  // namespace morvi::document
