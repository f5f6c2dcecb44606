#pragma once

// The refusal of the profile, loft, sweep and fill code: std::invalid_argument
// whose text is the snake_case code, ": " and the sentence, so that callers
// can map the code through the message catalogue.

#include <string_view>

namespace morvi::topology {

[[noreturn]] void raiseCodedError(std::string_view code, std::string_view message);

}  // namespace morvi::topology
