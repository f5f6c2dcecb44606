#include "geometry/ids/stable_id_text.h"

#include <charconv>

namespace morvi::geometry {

void appendIdentityWordsText(std::string& text, std::uint64_t namespaceWord, std::uint64_t value) {
    // to_chars never consults the locale.
    char digits[48];
    char* end = std::to_chars(digits, digits + 24, namespaceWord).ptr;
    *end++ = ':';
    end = std::to_chars(end, digits + sizeof(digits), value).ptr;
    text.append(digits, end);
}

std::string identityWordsText(std::uint64_t namespaceWord, std::uint64_t value) {
    std::string text;
    appendIdentityWordsText(text, namespaceWord, value);
    return text;
}

}  // namespace morvi::geometry
