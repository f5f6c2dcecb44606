#pragma once

// The refusal of the profile, loft, sweep and fill code: std::invalid_argument
// whose text is the snake_case code, ": " and the sentence, so that callers
// can map the code through the message catalogue.

#include <string>
#include <string_view>
#include <utility>

namespace morvi::topology {

[[noreturn]] void raiseCodedError(std::string_view code, std::string_view message);

// The code and the sentence of such a text, split at its first ": "; a text
// without one is both.
[[nodiscard]] std::pair<std::string, std::string> splitCodedText(std::string_view text);

}  // namespace morvi::topology
