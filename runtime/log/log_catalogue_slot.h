#pragma once
// The application log resolves catalogued entries through the message
// catalogue, which lives in a higher layer. That layer installs two functions
// here at start-up; until it does, every entry is logged unresolved and no
// event code is shown.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvi::application {

// What the log takes from resolving one entry against the catalogue.
struct LogCatalogueResolution {
    // Number of the catalogue record found; 0 when no record was found, in which
    // case the entry stays as it was and the other fields are ignored.
    std::uint16_t recordNumber = 0;
    // The record's severity: 1 information, 2 warning, 3 error.
    int severity = 1;
    // The text to keep as the entry's message (the catalogue's sentence for a
    // bare code, otherwise the given text).
    std::string message;
};

// Resolves a cleaned message with its key; defaultSeverity is the entry's level.
// Must not throw and must be safe to call from any thread. It runs under the
// log's mutex, so it must not write to the log itself.
using LogCatalogueResolveFn = LogCatalogueResolution (*)(std::string_view message, std::string_view key,
                                                         int defaultSeverity);
// The event code ("E0101", "W3501", "I0001") of the record with this number,
// or the empty text when no record has it. Same rules as above.
using LogEventCodeFn = std::string (*)(std::uint16_t recordNumber);

// Installs (or, with null pointers, removes) the catalogue functions. Safe to
// call from any thread; entries logged concurrently see either the old or the
// new functions.
void setLogCatalogueResolver(LogCatalogueResolveFn resolve, LogEventCodeFn eventCode);

// The installed functions; null when none is installed.
LogCatalogueResolveFn logCatalogueResolver();
LogEventCodeFn logEventCodeLookup();

}  // namespace morvi::application
