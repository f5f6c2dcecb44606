#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "step/part21/part21_position.h"

namespace morvi::step {

// Each code but `cancelled` has its record "exchange.part21_<snake name>" in
// the message catalogue; the values are fixed by the file format's users.
enum class StepDiagnosticCode : std::uint32_t {
    cancelled = 0,
    inputLimitExceeded = 1,
    tokenLimitExceeded = 2,
    stringLimitExceeded = 3,
    nestingLimitExceeded = 4,
    entityLimitExceeded = 5,
    referenceLimitExceeded = 6,
    aggregateLimitExceeded = 7,
    valueLimitExceeded = 8,
    unexpectedCharacter = 9,
    invalidEncoding = 10,
    invalidNumber = 11,
    nonFiniteNumber = 12,
    numericLimitExceeded = 13,
    malformedToken = 14,
    unterminatedString = 15,
    unterminatedComment = 16,
    unexpectedToken = 17,
    truncatedInput = 18,
    invalidFileStructure = 19,
    duplicateInstanceId = 20,
    unresolvedReference = 21,
};

// Where a diagnostic was met: outside any section, in HEADER or in DATA.
enum class Part21Section : std::uint32_t { none = 0, header = 1, data = 2 };

// Positions travel only in `range`; no message text holds one.
struct StepDiagnostic {
    StepDiagnosticCode code = StepDiagnosticCode::cancelled;
    std::uint32_t severity = 1;  // 1 an error, 0 a warning
    std::string message;
    Part21Range range;
    std::uint32_t section = 0;
    std::optional<std::uint64_t> instance;
};

}  // namespace morvi::step
