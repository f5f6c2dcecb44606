#pragma once
// Lookups over the message catalogue: by number, by key or code, and by
// matching a concrete text against the catalogue's sentence templates.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/messages/catalogue.h"

namespace morvi::messages {

// Drops leading blanks, tabs, line feeds and carriage returns, then trailing
// ones and trailing full stops, so "Done.\n" and "Done" compare equal.
std::string_view trimMessageText(std::string_view text);

// Non-empty and made only of lower-case ASCII letters, digits and underscores.
bool isCodeShaped(std::string_view trimmedText);

// Binary search by record number; null when no record has the number.
const CatalogueRecord* findByNumber(std::uint16_t number);
const CatalogueRecord* findByNumber(std::span<const CatalogueRecord> records, std::uint16_t number);

// Severity letter (E error, W warning, I otherwise) and the number in at least
// four digits: "E0101", "W3501", "I0001".
std::string eventCode(const CatalogueRecord& record);

struct TemplateMatch {
    std::size_t score = 0;  // total length of the template's literal pieces
    bool matched = false;
};

// How well a concrete text fits a catalogue sentence whose placeholders stand
// for any text. Leftmost matching without backtracking.
TemplateMatch matchTemplate(std::string_view templateText, std::string_view text);

// The record behind a message text and an optional key (a "domain.name" key
// or a machine code). Either may be empty. Null when nothing fits.
const CatalogueRecord* findRecord(std::string_view text, std::string_view key);
const CatalogueRecord* findRecord(std::span<const CatalogueRecord> records, std::string_view text,
                                  std::string_view key);

struct CataloguedMessage {
    const CatalogueRecord* record = nullptr;
    std::int32_t severity = 1;
    std::string text;

    // Event code, one blank and the text for a known warning or error; the
    // text alone otherwise, so information never shows a code.
    std::string displayText() const;
};

// Finds the record and replaces a bare machine code by the record's sentence
// when that sentence needs no filling in.
CataloguedMessage resolveMessage(std::string_view text, std::string_view key, std::int32_t defaultSeverity);
CataloguedMessage resolveMessage(std::span<const CatalogueRecord> records, std::string_view text, std::string_view key,
                                 std::int32_t defaultSeverity);

}  // namespace morvi::messages
