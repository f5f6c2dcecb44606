#include "topology/features/coded_error.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace morvi::topology {

void raiseCodedError(std::string_view code, std::string_view message) {
    std::string text(code);
    text += ": ";
    text += message;
    throw std::invalid_argument(text);
}

std::pair<std::string, std::string> splitCodedText(std::string_view text) {
    const std::size_t colon = text.find(": ");
    if (colon == std::string_view::npos) return {std::string(text), std::string(text)};
    return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 2))};
}

}  // namespace morvi::topology
