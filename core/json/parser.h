#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"

namespace morvi::ai::json {

// Exactly one side is meaningful: the value on success, the error text
// (message, " at byte ", offset) on failure.
struct ParseResult {
    std::optional<Value> value;
    std::string error;
};

// The parse state over a borrowed text.
struct Parser {
    std::string_view text;
    std::size_t position = 0;
    std::string error;
    std::size_t depth = 0;
};

// Arrays and objects nested deeper than this are refused ("nesting too deep")
// so that hostile input cannot exhaust the stack.
inline constexpr std::size_t kMaxNestingDepth = 512;

// Strict RFC 8259 parse of one whole text.
ParseResult parse(std::string_view text);

}  // namespace morvi::ai::json
