#include "topology/features/taper/taper_wall_surface.h"

#include <cmath>

namespace morvi::topology {

namespace {

struct ConeOffset {
    double along;              // height along the cone's axis
    geometry::Vector3 radial;  // the part across the axis
};

ConeOffset coneOffsetOf(const TaperWallSurface& cone, const geometry::Point3& point) {
    const geometry::Vector3 q = point - cone.origin;
    const double along = geometry::dot(q, cone.axis);
    return {along, q - cone.axis * along};
}

}  // namespace

geometry::Vector3 TaperWallSurface::normalAt(const geometry::Point3& point) const {
    if (kind == 0) return normal;
    const ConeOffset offset = coneOffsetOf(*this, point);
    const geometry::Vector3 outward = offset.radial / offset.radial.length();
    return outward * std::cos(halfAngle) - axis * std::sin(halfAngle);
}

double TaperWallSurface::signedDistance(const geometry::Point3& point) const {
    if (kind == 0) return geometry::dot(point - origin, normal);
    const ConeOffset offset = coneOffsetOf(*this, point);
    return (offset.radial.length() - radius) * std::cos(halfAngle) - offset.along * std::sin(halfAngle);
}

}  // namespace morvi::topology
