#pragma once

#include <cstdint>

namespace morvi::document {

// What a typed value is. Lengths are millimetres and angles degrees wherever
// the expression code takes or gives them.
enum class QuantityKind : std::uint32_t { number = 0, length = 1, angle = 2 };

}  // namespace morvi::document
