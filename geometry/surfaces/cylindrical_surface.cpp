#include "geometry/surfaces/cylindrical_surface.h"

#include "geometry/surfaces/surface_axis_functions.h"

namespace morvi::geometry {

CylindricalSurface::CylindricalSurface(SurfaceId id, const AxisPlacement3& placement, double radius,
                                       const SurfaceParameterDomain& domain)
    : id_(id), placement_(placement), radius_(radius), domain_(domain) {
    if (!id_.isValid()) detail::throwInvalidArgument("Surface ID must be valid");
    domain_.validate();
    if (domain_.u.width() > maximumAngularDomainWidth)
        detail::throwInvalidArgument("Cylindrical surface angular domain cannot exceed one period");
    if (!isFinite(radius_) || !(radius_ > 0.0))
        detail::throwInvalidArgument("Cylinder radius must be finite and positive");
}

SurfaceEvaluation CylindricalSurface::evaluate(double u, double v) const {
    if (!domain_.u.contains(u)) detail::throwOutOfRange("Cylinder parameter is outside its angular domain");
    return evaluatePeriodic(u, v);
}

SurfaceEvaluation CylindricalSurface::evaluatePeriodic(double u, double v) const {
    if (!isFinite(u) || !domain_.v.contains(v))
        detail::throwOutOfRange("Cylinder parameters are outside the finite axial domain");
    const Vector3 radial = radialDirection(placement_, u);
    const Vector3 z = placement_.axis();
    const Point3 point = placement_.origin() + radial * radius_ + z * v;
    return {point, radialTangent(placement_, u) * radius_, z, Direction3(radial)};
}

Direction3 CylindricalSurface::normalAt(const Point3& p) const {
    const Vector3 d = p - placement_.origin();
    const Vector3 z = placement_.axis();
    return Direction3(d - z * dot(d, z));
}

double CylindricalSurface::signedDistance(const Point3& p) const {
    const Vector3 d = p - placement_.origin();
    const Vector3 z = placement_.axis();
    return (d - z * dot(d, z)).length() - radius_;
}

CylindricalSurface CylindricalSurface::withId(SurfaceId id) const {
    if (!id.isValid()) detail::throwInvalidArgument("Surface identity must be valid");
    CylindricalSurface copy = *this;
    copy.id_ = id;
    return copy;
}

}  // namespace morvi::geometry
