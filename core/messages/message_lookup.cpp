#include "core/messages/message_lookup.h"

#include <algorithm>
#include <cstdio>

namespace morvi::messages {
namespace {

bool isLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isTrailingSpace(char c) { return isLeadingSpace(c) || c == '.'; }

// Walks the literal pieces of a template. A "{" opens a placeholder only when
// a "}" closes it; an unmatched brace is literal text. Walking needs no
// storage, so a pass over every record allocates nothing.
class TemplatePieceCursor {
public:
    explicit TemplatePieceCursor(std::string_view templ) : templ_(templ) {}

    // The next piece, possibly empty; false once the template is used up.
    bool next(std::string_view& piece) {
        if (done_) return false;
        const std::size_t open = templ_.find('{', position_);
        const std::size_t close = open == std::string_view::npos ? open : templ_.find('}', open + 1);
        if (close == std::string_view::npos) {
            piece = templ_.substr(position_);
            done_ = true;
            return true;
        }
        if (open == 0) startsWithPlaceholder_ = true;
        piece = templ_.substr(position_, open - position_);
        position_ = close + 1;
        if (position_ == templ_.size()) {
            endsWithPlaceholder_ = true;
            done_ = true;
        }
        return true;
    }

    bool startsWithPlaceholder() const { return startsWithPlaceholder_; }
    bool endsWithPlaceholder() const { return endsWithPlaceholder_; }

private:
    std::string_view templ_;
    std::size_t position_ = 0;
    bool done_ = false;
    bool startsWithPlaceholder_ = false;
    bool endsWithPlaceholder_ = false;
};

struct TemplateShape {
    std::size_t pieces = 0;
    std::size_t literalBytes = 0;
    bool startsWithPlaceholder = false;
    bool endsWithPlaceholder = false;
};

TemplateShape shapeOf(std::string_view templ) {
    TemplateShape shape;
    TemplatePieceCursor cursor(templ);
    std::string_view piece;
    while (cursor.next(piece)) {
        ++shape.pieces;
        shape.literalBytes += piece.size();
    }
    shape.startsWithPlaceholder = cursor.startsWithPlaceholder();
    shape.endsWithPlaceholder = cursor.endsWithPlaceholder();
    return shape;
}

bool matchPieces(std::string_view templ, const TemplateShape& shape, std::string_view text) {
    TemplatePieceCursor pieces(templ);
    std::string_view piece;
    std::size_t cursor = 0;
    for (std::size_t index = 0; pieces.next(piece); ++index) {
        if (piece.empty()) continue;
        if (index == 0 && !shape.startsWithPlaceholder) {
            if (!text.starts_with(piece)) return false;
            cursor = piece.size();
            continue;
        }
        if (index + 1 == shape.pieces && !shape.endsWithPlaceholder) {
            if (text.size() < cursor + piece.size() || !text.ends_with(piece)) return false;
            cursor = text.size();
            continue;
        }
        const std::size_t found = text.find(piece, cursor);
        if (found == std::string_view::npos) return false;
        cursor = found + piece.size();
    }
    return true;
}

}  // namespace

std::string_view trimMessageText(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && isLeadingSpace(text[begin])) ++begin;
    std::size_t end = text.size();
    while (end > begin && isTrailingSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool isCodeShaped(std::string_view trimmedText) {
    if (trimmedText.empty()) return false;
    return std::all_of(trimmedText.begin(), trimmedText.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

const CatalogueRecord* findByNumber(std::span<const CatalogueRecord> records, std::uint16_t number) {
    const auto found =
        std::lower_bound(records.begin(), records.end(), number,
                         [](const CatalogueRecord& record, std::uint16_t wanted) { return record.number < wanted; });
    if (found == records.end() || found->number != number) return nullptr;
    return &*found;
}

const CatalogueRecord* findByNumber(std::uint16_t number) { return findByNumber(catalogueRecords(), number); }

std::string eventCode(const CatalogueRecord& record) {
    const char letter = record.severity == 3 ? 'E' : record.severity == 2 ? 'W' : 'I';
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%c%04u", letter, static_cast<unsigned>(record.number));
    return buffer;
}

TemplateMatch matchTemplate(std::string_view templateText, std::string_view text) {
    const std::string_view templ = trimMessageText(templateText);
    const std::string_view subject = trimMessageText(text);
    const TemplateShape shape = shapeOf(templ);

    TemplateMatch result;
    result.score = shape.literalBytes;
    const bool hasPlaceholder = shape.pieces > 1 || shape.startsWithPlaceholder || shape.endsWithPlaceholder;
    if (!hasPlaceholder) {
        result.matched = subject == templ;
        return result;
    }
    result.matched = matchPieces(templ, shape, subject);
    return result;
}

const CatalogueRecord* findRecord(std::span<const CatalogueRecord> records, std::string_view text,
                                  std::string_view key) {
    if (!key.empty() && key.find('.') != std::string_view::npos) {
        for (const CatalogueRecord& record : records) {
            if (!record.excluded && record.key == key) return &record;
        }
    }

    if (!key.empty()) {
        const CatalogueRecord* chosen = nullptr;
        TemplateMatch chosenMatch;
        for (const CatalogueRecord& record : records) {
            if (record.excluded || record.code != key) continue;
            const TemplateMatch match = matchTemplate(record.message, text);
            if (chosen == nullptr || (match.matched && (!chosenMatch.matched || match.score > chosenMatch.score))) {
                chosen = &record;
                chosenMatch = match;
            }
        }
        if (chosen != nullptr) return chosen;
    }

    const std::string_view trimmed = trimMessageText(text);
    if (isCodeShaped(trimmed)) {
        for (const CatalogueRecord& record : records) {
            if (!record.excluded && record.code == trimmed) return &record;
        }
    }

    // Short literal overlaps (a placeholder and one short word) say too little
    // about which record a free text belongs to.
    constexpr std::size_t kMinimumTextScore = 8;
    const CatalogueRecord* best = nullptr;
    std::size_t bestScore = 0;
    for (const CatalogueRecord& record : records) {
        if (record.excluded) continue;
        const TemplateMatch match = matchTemplate(record.message, text);
        if (!match.matched || match.score < kMinimumTextScore) continue;
        if (best == nullptr || match.score > bestScore) {
            best = &record;
            bestScore = match.score;
        }
    }
    return best;
}

const CatalogueRecord* findRecord(std::string_view text, std::string_view key) {
    return findRecord(catalogueRecords(), text, key);
}

std::string CataloguedMessage::displayText() const {
    if (record == nullptr || severity <= 1) return text;
    return eventCode(*record) + " " + text;
}

CataloguedMessage resolveMessage(std::span<const CatalogueRecord> records, std::string_view text, std::string_view key,
                                 std::int32_t defaultSeverity) {
    CataloguedMessage result;
    result.record = findRecord(records, text, key);
    result.severity = result.record != nullptr ? result.record->severity : defaultSeverity;
    const std::string_view trimmed = trimMessageText(text);
    const bool bareCode = result.record != nullptr && isCodeShaped(trimmed) && trimmed == result.record->code &&
                          result.record->message.find('{') == std::string_view::npos;
    result.text = bareCode ? std::string(result.record->message) : std::string(text);
    return result;
}

CataloguedMessage resolveMessage(std::string_view text, std::string_view key, std::int32_t defaultSeverity) {
    return resolveMessage(catalogueRecords(), text, key, defaultSeverity);
}

}  // namespace morvi::messages
