#include "application/settings_markup.h"

#include <array>
#include <limits>

namespace morvi::settings {

std::string_view findStartTag(std::string_view text, std::string_view elementName) {
    std::string opening = "<";
    opening += elementName;
    const std::size_t start = text.find(opening);
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find('>', start);
    if (end == std::string_view::npos) return {};
    return text.substr(start, end - start + 1);
}

std::optional<std::string> attributeValue(std::string_view startTag, std::string_view name) {
    std::string opening(name);
    opening += "=\"";
    const std::size_t start = startTag.find(opening);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t valueStart = start + opening.size();
    const std::size_t end = startTag.find('"', valueStart);
    if (end == std::string_view::npos) return std::nullopt;
    return unescapeMarkup(startTag.substr(valueStart, end - valueStart));
}

std::string unescapeMarkup(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities{
        {{"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}}};
    std::string result(text);
    for (const auto& [entity, replacement] : kEntities) {
        std::string next;
        next.reserve(result.size());
        std::size_t at = 0;
        while (true) {
            const std::size_t found = result.find(entity, at);
            if (found == std::string::npos) break;
            next.append(result, at, found - at);
            next.push_back(replacement);
            at = found + entity.size();
        }
        next.append(result, at, std::string::npos);
        result = std::move(next);
    }
    return result;
}

std::optional<long long> readInteger(std::string_view text) {
    std::size_t at = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (at < text.size() && isBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
    // Accumulated as a negative number so that the most negative value fits.
    long long value = 0;
    constexpr long long kMin = std::numeric_limits<long long>::min();
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == kMin) return std::nullopt;
    return -value;
}

}  // namespace morvi::settings
