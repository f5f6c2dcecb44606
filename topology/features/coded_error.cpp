#include "topology/features/coded_error.h"

#include <stdexcept>
#include <string>

namespace morvi::topology {

void raiseCodedError(std::string_view code, std::string_view message) {
    std::string text(code);
    text += ": ";
    text += message;
    throw std::invalid_argument(text);
}

}  // namespace morvi::topology
