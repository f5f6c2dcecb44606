#include "document/measurement/measurement_reference.h"

#include <cmath>
#include <stdexcept>

#include "geometry/primitives/vector3.h"

namespace morvi::measurement {

Simplex pointSimplex(const geometry::Point3& p) {
    Simplex s;
    s.count = 1;
    s.corners[0] = p;
    return s;
}

Simplex segmentSimplex(const geometry::Point3& a, const geometry::Point3& b) {
    Simplex s;
    s.count = 2;
    s.corners[0] = a;
    s.corners[1] = b;
    return s;
}

Simplex triangleSimplex(const geometry::Point3& a, const geometry::Point3& b, const geometry::Point3& c) {
    Simplex s;
    s.count = 3;
    s.corners[0] = a;
    s.corners[1] = b;
    s.corners[2] = c;
    return s;
}

geometry::Vector3 normalizedOrZero(const geometry::Vector3& v) {
    const double length = v.length();
    if (!std::isfinite(length)) throw std::invalid_argument("Vector divisor must be finite and non-zero");
    if (!(length > 0.0)) return v;
    // Divided, not scaled by the reciprocal, so (3, 4, 0) gives (0.6, 0.8, 0).
    return geometry::Vector3(v.x() / length, v.y() / length, v.z() / length);
}

}  // namespace morvi::measurement
