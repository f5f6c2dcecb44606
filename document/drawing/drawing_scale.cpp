#include "document/drawing/drawing_scale.h"

namespace morvi::document {

std::optional<std::uint32_t> parseDrawingScaleTerm(std::string text) {
    // Only the space character counts as a blank; a tab is an error.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(' ');
    const std::size_t length = last - first + 1;
    if (length > 4) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < 1 || value > 1000) return std::nullopt;
    return value;
}

}  // namespace morvi::document
