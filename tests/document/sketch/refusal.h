#pragma once

// The text a sketch operation refuses with, for tests that compare codes.

#include <functional>
#include <string>

namespace morvi::document::testing {

// What the call throws as std::invalid_argument, or "accepted" when it
// returns.
[[nodiscard]] std::string refusal(const std::function<void()>& call);

}  // namespace morvi::document::testing
