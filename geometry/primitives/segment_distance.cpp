#include "geometry/primitives/segment_distance.h"

#include <algorithm>

#include "geometry/primitives/point3.h"

namespace morvi::geometry {

double distanceToSegment(const Point3& p, const Point3& a, const Point3& b) {
    const Vector3 along = b - a;
    const Vector3 offset = p - a;
    const double lengthSquared = checkedValue(dot(along, along));
    if (lengthSquared == 0.0) return checkedValue(offset.length());
    const double t = std::clamp(checkedValue(dot(offset, along)) / lengthSquared, 0.0, 1.0);
    return checkedValue((offset - along * t).length());
}

}  // namespace morvi::geometry
