#include "document/text/scalar_text.h"

#include <cstdint>

namespace morvi::document {

namespace {

// Decodes the scalar value that starts at `at` and moves `at` past it; false
// when the sequence there is ill-formed.
bool nextScalarValue(std::string_view text, std::size_t& at, char32_t& value) noexcept {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80U) {
        value = lead;
        ++at;
        return true;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
        code = lead & 0x1FU;
        smallest = 0x80;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        code = lead & 0x0FU;
        smallest = 0x800;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        code = lead & 0x07U;
        smallest = 0x10000;
    } else {
        return false;
    }
    if (text.size() - at < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0U) != 0x80U) return false;
        code = (code << 6) | (next & 0x3FU);
    }
    if (code < smallest || (code >= 0xD800U && code <= 0xDFFFU) || code > 0x10FFFFU) return false;
    value = static_cast<char32_t>(code);
    at += length;
    return true;
}

}  // namespace

std::optional<std::u32string> decodeScalarValues(std::string_view text) {
    std::u32string values;
    values.reserve(text.size());
    std::size_t at = 0;
    char32_t value = 0;
    while (at < text.size()) {
        if (!nextScalarValue(text, at, value)) return std::nullopt;
        values.push_back(value);
    }
    return values;
}

std::optional<std::size_t> scalarValueCount(std::string_view text) noexcept {
    std::size_t count = 0;
    std::size_t at = 0;
    char32_t value = 0;
    while (at < text.size()) {
        if (!nextScalarValue(text, at, value)) return std::nullopt;
        ++count;
    }
    return count;
}

bool scalarLengthWithin(std::string_view text, std::size_t least, std::size_t most) noexcept {
    // Every scalar value takes at least one byte.
    if (text.size() < least) return false;
    const std::optional<std::size_t> count = scalarValueCount(text);
    return count && *count >= least && *count <= most;
}

}  // namespace morvi::document
