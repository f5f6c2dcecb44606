#include "document/sketch/conversion/require_condition.h"

#include <stdexcept>

namespace morvi::document {

void requireCondition(bool condition, const char* code) {
    if (!condition) throw std::invalid_argument(code);
}

}  // namespace morvi::document
