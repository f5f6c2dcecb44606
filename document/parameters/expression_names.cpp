#include "document/parameters/expression_names.h"

#include <algorithm>

#include "document/parameters/expression.h"

namespace morvi::document {

namespace {

// Calls `onName(start, end)` for every name of the text, skipping numbers the
// way the evaluator reads them.
template <class OnName>
void scanNames(std::string_view text, OnName&& onName) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const bool numberStart = isAsciiDigit(c) || (c == '.' && i + 1 < text.size() && isAsciiDigit(text[i + 1]));
        if (numberStart) {
            const std::size_t length = numberLengthAt(text, i);
            i += length ? length : 1;
        } else if (isNameStart(c)) {
            const std::size_t end = nameEndAt(text, i);
            onName(i, end);
            i = end;
        } else {
            ++i;
        }
    }
}

}  // namespace

std::vector<std::string> expressionNames(std::string_view text) {
    std::vector<std::string> names;
    scanNames(text, [&](std::size_t start, std::size_t end) {
        std::string lowered = asciiLower(text.substr(start, end - start));
        if (isReservedExpressionName(lowered)) return;
        if (std::find(names.begin(), names.end(), lowered) == names.end()) names.push_back(std::move(lowered));
    });
    return names;
}

bool expressionUsesCurveParameter(std::string_view text) {
    bool uses = false;
    scanNames(text, [&](std::size_t start, std::size_t end) {
        const std::string_view name = text.substr(start, end - start);
        if (name == "t" || name == "T") uses = true;
    });
    return uses;
}

std::string replaceIdentifierInExpression(std::string_view text, std::string_view oldName, std::string_view newName) {
    std::string replaced;
    replaced.reserve(text.size());
    std::size_t copied = 0;
    scanNames(text, [&](std::size_t start, std::size_t end) {
        if (!equalsIgnoringAsciiCase(text.substr(start, end - start), oldName)) return;
        replaced.append(text.substr(copied, start - copied));
        replaced.append(newName);
        copied = end;
    });
    replaced.append(text.substr(copied));
    return replaced;
}

bool isReservedExpressionName(std::string_view name) noexcept {
    // Every reserved name has one to five letters.
    if (name.empty() || name.size() > 5) return false;
    char lowered[5];
    for (std::size_t i = 0; i < name.size(); ++i) lowered[i] = asciiLowerByte(name[i]);
    const std::string_view key(lowered, name.size());
    return std::find(reservedExpressionNames.begin(), reservedExpressionNames.end(), key) !=
           reservedExpressionNames.end();
}

bool isValidExpressionName(std::string_view name) noexcept {
    if (name.empty() || name.size() > 64 || !isNameStart(name.front())) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return isNameByte(c); });
}

std::string_view trimSpaces(std::string_view text) noexcept {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace morvi::document
