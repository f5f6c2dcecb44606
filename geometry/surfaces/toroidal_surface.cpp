#include "geometry/surfaces/toroidal_surface.h"

#include <cmath>

#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/surface_axis_functions.h"

namespace morvi::geometry {

namespace {

// A spindle or horn torus crosses its axis; only the outer part of the tube,
// strictly inside (c - a, c + a) about the nearest multiple c of 2 pi, is a
// usable surface.
bool spindleDomainIsOuter(double majorRadius, double minorRadius, const ParameterDomain& v) {
    const double a = std::acos(-majorRadius / minorRadius);
    const double c = twoPi * std::round(((v.lower + v.upper) / 2.0) / twoPi);
    if (!(c - a < v.lower) || !(v.upper < c + a)) return false;
    return majorRadius + minorRadius * std::cos(v.lower) > 0.0 && majorRadius + minorRadius * std::cos(v.upper) > 0.0;
}

}  // namespace

ToroidalSurface::ToroidalSurface(SurfaceId id, const AxisPlacement3& placement, double majorRadius, double minorRadius,
                                 const SurfaceParameterDomain& domain)
    : id_(id), placement_(placement), majorRadius_(majorRadius), minorRadius_(minorRadius), domain_(domain) {
    if (!id_.isValid()) detail::throwInvalidArgument("Surface ID must be valid");
    domain_.validate();
    if (domain_.u.width() > maximumAngularDomainWidth || domain_.v.width() > maximumAngularDomainWidth)
        detail::throwInvalidArgument("Toroidal surface domains cannot exceed one period");
    if (!isFinite(majorRadius_) || !(majorRadius_ > 0.0) || !isFinite(minorRadius_) || !(minorRadius_ > 0.0))
        detail::throwInvalidArgument("Torus radii must be finite and positive");
    if (majorRadius_ <= minorRadius_ && !spindleDomainIsOuter(majorRadius_, minorRadius_, domain_.v))
        detail::throwInvalidArgument("Spindle torus domain must remain on its outer part, away from the axis");
}

SurfaceEvaluation ToroidalSurface::evaluate(double u, double v) const {
    if (!domain_.u.contains(u) || !domain_.v.contains(v))
        detail::throwOutOfRange("Torus parameters are outside the finite periodic domains");
    return evaluatePeriodic(u, v);
}

SurfaceEvaluation ToroidalSurface::evaluatePeriodic(double u, double v) const {
    if (!isFinite(u) || !isFinite(v)) detail::throwInvalidArgument("Torus parameters must be finite");
    const double cosV = std::cos(v);
    const double sinV = std::sin(v);
    const double r = checkedValue(majorRadius_ + minorRadius_ * cosV);
    const Vector3 radial = radialDirection(placement_, u);
    const Vector3 z = placement_.axis();
    const Point3 point = placement_.origin() + radial * r + z * (minorRadius_ * sinV);
    const Vector3 derivativeU = radialTangent(placement_, u) * r;
    const Vector3 derivativeV = radial * (-minorRadius_ * sinV) + z * (minorRadius_ * cosV);
    return {point, derivativeU, derivativeV, Direction3(radial * cosV + z * sinV)};
}

double ToroidalSurface::tubeAngleOf(const Point3& p) const {
    const Vector3 d = p - placement_.origin();
    const Vector3 z = placement_.axis();
    const double h = dot(d, z);
    const double across = (d - z * h).length();
    const double angle = std::atan2(h, across - majorRadius_);
    return angle < 0.0 ? angle + twoPi : angle;
}

Direction3 ToroidalSurface::normalAt(const Point3& p) const {
    const double u = angleAboutSurfaceAxis(placement_, p);
    const Point3 tubeCentre = placement_.origin() + radialDirection(placement_, u) * majorRadius_;
    return Direction3(p - tubeCentre);
}

double ToroidalSurface::signedDistance(const Point3& p) const {
    const Vector3 d = p - placement_.origin();
    const Vector3 z = placement_.axis();
    const double h = dot(d, z);
    const double across = (d - z * h).length();
    return std::hypot(across - majorRadius_, h) - minorRadius_;
}

ToroidalSurface ToroidalSurface::withId(SurfaceId id) const {
    if (!id.isValid()) detail::throwInvalidArgument("Surface identity must be valid");
    ToroidalSurface copy = *this;
    copy.id_ = id;
    return copy;
}

}  // namespace morvi::geometry
