#include "geometry/ids/identifier_generator.h"

#include "geometry/primitives/geometry_error.h"

namespace morvi::geometry {

IdentifierGenerator::IdentifierGenerator(std::uint64_t namespaceWord, std::uint64_t firstValue)
    : namespace_(namespaceWord), nextValue_(firstValue) {
    if (namespace_ == 0) detail::throwInvalidArgument("ID namespace must be non-zero");
    if (nextValue_ == 0) detail::throwInvalidArgument("ID sequence must start non-zero");
}

std::uint64_t IdentifierGenerator::takeNextValue() {
    if (nextValue_ == 0) detail::throwOverflowError("ID sequence exhausted");
    return nextValue_++;  // wraps to zero after the last value, exhausting the sequence
}

}  // namespace morvi::geometry
