#pragma once
// The one-letter names the parameter tests' tables give the quantity kinds.

#include "document/parameters/quantity_kind.h"

namespace morvi::document::quantity_test {

inline constexpr QuantityKind L = QuantityKind::length;
inline constexpr QuantityKind A = QuantityKind::angle;
inline constexpr QuantityKind N = QuantityKind::number;

}  // namespace morvi::document::quantity_test
