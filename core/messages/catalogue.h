#pragma once
// The compiled-in message catalogue: every numbered status, warning and error
// that the system shows, logs or returns to the agent.

#include <cstdint>
#include <span>
#include <string_view>

namespace morvi::messages {

// One row of the catalogue. Rows are constants referred to by pointer; they
// are never copied into owned storage or freed.
struct CatalogueRecord {
    std::uint16_t number = 0;   // 1..8026, unique; the table is sorted by it
    std::int32_t severity = 0;  // 1 information, 2 warning or hint, 3 error
    std::string_view key;       // "domain.name", both lower-case snake_case; unique
    std::string_view code;      // machine code returned for this case; may be empty
    std::string_view message;   // sentence, may hold {placeholders} and {a | b} alternatives
    bool excluded = false;      // skipped by findRecord when set
};

// Every record of the catalogue, sorted by number.
std::span<const CatalogueRecord> catalogueRecords();

}  // namespace morvi::messages
