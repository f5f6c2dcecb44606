#pragma once

// The small services every step of the face move shares.

#include "geometry/primitives/vector3.h"

namespace morvi::topology::face_move {

// v divided by its length; a zero vector raises "face_operation_degenerate".
[[nodiscard]] geometry::Vector3 unitDirection(const geometry::Vector3& v);

// The angle moved by whole turns to lie within half a turn of the reference
// (halfway cases away from zero).
[[nodiscard]] double unwrappedAngle(double angle, double reference);

}  // namespace morvi::topology::face_move
