#include "geometry/primitives/geometry_error.h"

#include <stdexcept>

namespace morvi::geometry::detail {

void throwInvalidArgument(const char* message) { throw std::invalid_argument(message); }
void throwOutOfRange(const char* message) { throw std::out_of_range(message); }
void throwRuntimeError(const char* message) { throw std::runtime_error(message); }
void throwLogicError(const char* message) { throw std::logic_error(message); }
void throwOverflowError(const char* message) { throw std::overflow_error(message); }

void throwNonFiniteCoordinates() { throw std::invalid_argument("Geometry coordinates must be finite"); }

}  // namespace morvi::geometry::detail
