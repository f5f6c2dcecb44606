#include "document/parameters/argument_refusal.h"

#include <stdexcept>

namespace morvi::document {

void refuseArgument(const std::string& message) { throw std::invalid_argument(message); }

}  // namespace morvi::document
