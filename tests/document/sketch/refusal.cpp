#include "tests/document/sketch/refusal.h"

#include <stdexcept>

namespace morvi::document::testing {

std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "accepted";
}

}  // namespace morvi::document::testing
