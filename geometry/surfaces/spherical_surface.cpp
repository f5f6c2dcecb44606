#include "geometry/surfaces/spherical_surface.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/surfaces/surface_axis_functions.h"

namespace morvi::geometry {

SphericalSurface::SphericalSurface(SurfaceId id, const AxisPlacement3& placement, double radius,
                                   const SurfaceParameterDomain& domain)
    : id_(id), placement_(placement), radius_(radius), domain_(domain) {
    if (!id_.isValid()) detail::throwInvalidArgument("Surface ID must be valid");
    domain_.validate();
    if (domain_.u.width() > maximumAngularDomainWidth)
        detail::throwInvalidArgument("Spherical surface angular domain cannot exceed one period");
    const double pole = std::numbers::pi / 2 + 1e-12;
    if (!(-pole <= domain_.v.lower) || !(domain_.v.upper <= pole))
        detail::throwInvalidArgument("Spherical surface latitude domain must remain within the poles");
    if (!isFinite(radius_) || !(radius_ > 0.0))
        detail::throwInvalidArgument("Sphere radius must be finite and positive");
}

SurfaceEvaluation SphericalSurface::evaluate(double u, double v) const {
    if (!domain_.u.contains(u)) detail::throwOutOfRange("Sphere parameter is outside its angular domain");
    return evaluatePeriodic(u, v);
}

SurfaceEvaluation SphericalSurface::evaluatePeriodic(double u, double v) const {
    if (!isFinite(u) || !domain_.v.contains(v))
        detail::throwOutOfRange("Sphere parameters are outside the finite latitude domain");
    const double cosV = std::cos(v);
    const double sinV = std::sin(v);
    const Vector3 radial = radialDirection(placement_, u);
    const Vector3 z = placement_.axis();
    const Vector3 outward = radial * cosV + z * sinV;
    const Point3 point = placement_.origin() + outward * radius_;
    const Vector3 derivativeU = radialTangent(placement_, u) * (radius_ * cosV);
    const Vector3 derivativeV = (radial * -sinV + z * cosV) * radius_;
    return {point, derivativeU, derivativeV, Direction3(outward)};
}

double SphericalSurface::latitudeOf(const Point3& p) const {
    const double quotient = heightAlongSurfaceAxis(placement_, p) / radius_;
    return std::asin(std::clamp(quotient, -1.0, 1.0));
}

Direction3 SphericalSurface::normalAt(const Point3& p) const { return Direction3(p - placement_.origin()); }

double SphericalSurface::signedDistance(const Point3& p) const { return (p - placement_.origin()).length() - radius_; }

SphericalSurface SphericalSurface::withId(SurfaceId id) const {
    if (!id.isValid()) detail::throwInvalidArgument("Surface identity must be valid");
    SphericalSurface copy = *this;
    copy.id_ = id;
    return copy;
}

}  // namespace morvi::geometry
