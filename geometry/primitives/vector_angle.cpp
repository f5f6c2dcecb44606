#include "geometry/primitives/vector_angle.h"

#include <algorithm>
#include <cmath>

#include "geometry/primitives/vector3.h"

namespace morvi::geometry {

double angleBetween(const Vector3& a, const Vector3& b) {
    const double lengthA = a.length();
    const double lengthB = b.length();
    if (lengthA <= 1e-15 || lengthB <= 1e-15) return 0.0;
    return std::acos(std::clamp(dot(a, b) / (lengthA * lengthB), -1.0, 1.0));
}

}  // namespace morvi::geometry
