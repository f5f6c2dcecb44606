#pragma once

namespace morvi::geometry {
class Vector3;

// The angle between two vectors in radians, 0 when either is at most 1e-15
// long; the cosine is clamped so that rounding never leaves acos's domain.
[[nodiscard]] double angleBetween(const Vector3& a, const Vector3& b);

}  // namespace morvi::geometry
