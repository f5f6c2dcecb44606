#include "geometry/surfaces/conical_surface.h"

#include <cmath>
#include <numbers>

#include "geometry/surfaces/surface_axis_functions.h"

namespace morvi::geometry {

ConicalSurface::ConicalSurface(SurfaceId id, const AxisPlacement3& placement, double referenceRadius, double semiAngle,
                               const SurfaceParameterDomain& domain)
    : id_(id), placement_(placement), referenceRadius_(referenceRadius), semiAngle_(semiAngle), domain_(domain) {
    if (!id_.isValid()) detail::throwInvalidArgument("Surface ID must be valid");
    domain_.validate();
    if (domain_.u.width() > maximumAngularDomainWidth)
        detail::throwInvalidArgument("Conical surface angular domain cannot exceed one period");
    if (!isFinite(referenceRadius_) || !(referenceRadius_ > 0.0))
        detail::throwInvalidArgument("Cone reference radius must be finite and positive");
    if (!isFinite(semiAngle_) || !(semiAngle_ > 0.0) || !(semiAngle_ < std::numbers::pi / 2))
        detail::throwInvalidArgument("Cone semi-angle must be finite and between zero and pi/2");
    const double lowerRadius = radiusAt(domain_.v.lower);
    const double upperRadius = radiusAt(domain_.v.upper);
    if (!isFinite(lowerRadius) || !(lowerRadius > 0.0) || !isFinite(upperRadius) || !(upperRadius > 0.0))
        detail::throwInvalidArgument("Current conical domain must remain finite and exclude its apex");
}

double ConicalSurface::radiusAt(double v) const { return referenceRadius_ + v * std::sin(semiAngle_); }

SurfaceEvaluation ConicalSurface::evaluate(double u, double v) const {
    if (!domain_.u.contains(u)) detail::throwOutOfRange("Cone parameter is outside its angular domain");
    return evaluatePeriodic(u, v);
}

SurfaceEvaluation ConicalSurface::evaluatePeriodic(double u, double v) const {
    if (!isFinite(u) || !domain_.v.contains(v))
        detail::throwOutOfRange("Cone parameters are outside the finite axial domain");
    const double sinA = std::sin(semiAngle_);
    const double cosA = std::cos(semiAngle_);
    const double r = checkedValue(radiusAt(v));
    const Vector3 radial = radialDirection(placement_, u);
    const Vector3 z = placement_.axis();
    const Point3 point = placement_.origin() + radial * r + z * (v * cosA);
    const Vector3 derivativeU = radialTangent(placement_, u) * r;
    const Vector3 derivativeV = radial * sinA + z * cosA;
    return {point, derivativeU, derivativeV, Direction3(radial * cosA - z * sinA)};
}

double ConicalSurface::axialParameterOf(const Point3& p) const {
    return heightAlongSurfaceAxis(placement_, p) / std::cos(semiAngle_);
}

Direction3 ConicalSurface::normalAt(const Point3& p) const {
    const double u = angleAboutSurfaceAxis(placement_, p);
    const Vector3 z = placement_.axis();
    return Direction3(radialDirection(placement_, u) * std::cos(semiAngle_) - z * std::sin(semiAngle_));
}

double ConicalSurface::signedDistance(const Point3& p) const {
    const Vector3 d = p - placement_.origin();
    const Vector3 z = placement_.axis();
    const double h = dot(d, z);
    const double across = (d - z * h).length();
    return (across - referenceRadius_) * std::cos(semiAngle_) - h * std::sin(semiAngle_);
}

ConicalSurface ConicalSurface::withId(SurfaceId id) const {
    if (!id.isValid()) detail::throwInvalidArgument("Surface identity must be valid");
    ConicalSurface copy = *this;
    copy.id_ = id;
    return copy;
}

}  // namespace morvi::geometry
