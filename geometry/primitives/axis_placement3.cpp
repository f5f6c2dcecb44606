#include "geometry/primitives/axis_placement3.h"

#include "geometry/primitives/transform3.h"

namespace morvi::geometry {

namespace {

Direction3 perpendicularReference(const Direction3& axis, const Direction3& reference) {
    const double along = dot(axis, reference);
    const Vector3 across = reference.vector() - axis.vector() * along;
    if (across.length() <= 1e-12) detail::throwInvalidArgument("Placement reference direction is parallel to its axis");
    return Direction3(across);
}

}  // namespace

AxisPlacement3::AxisPlacement3(const Point3& origin, const Direction3& axis, const Direction3& referenceDirection)
    : origin_(origin),
      axis_(axis),
      xDirection_(perpendicularReference(axis, referenceDirection)),
      yDirection_(Direction3(cross(axis, xDirection_))) {}

Transform3 AxisPlacement3::toTransform() const {
    return Transform3::fromAxes(xDirection_.vector(), yDirection_.vector(), axis_.vector(), origin_);
}

Point3 AxisPlacement3::pointAt(double u, double v, double w) const noexcept {
    return origin_ + xDirection_.vector() * u + yDirection_.vector() * v + axis_.vector() * w;
}

}  // namespace morvi::geometry
