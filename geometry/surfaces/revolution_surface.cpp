#include "geometry/surfaces/revolution_surface.h"

#include <algorithm>
#include <cmath>

#include "geometry/surfaces/surface_axis_functions.h"

namespace morvi::geometry {

namespace {

constexpr std::size_t profileSamples = 256;

double profileSample(const ParameterDomain& v, std::size_t i) {
    if (i == profileSamples) return v.upper;
    return v.lower + (static_cast<double>(i) / static_cast<double>(profileSamples)) * (v.upper - v.lower);
}

double squaredDistance(const ParameterPoint2& a, const ParameterPoint2& b) {
    const double du = a.u - b.u;
    const double dv = a.v - b.v;
    return du * du + dv * dv;
}

}  // namespace

RevolutionSurface::RevolutionSurface(SurfaceId id, const AxisPlacement3& placement, ParametricCurve profile,
                                     const SurfaceParameterDomain& domain)
    : id_(id), placement_(placement), profile_(std::move(profile)), domain_(domain) {
    if (!id_.isValid()) detail::throwInvalidArgument("Surface ID must be valid");
    domain_.validate();
    if (domain_.u.width() > maximumAngularDomainWidth)
        detail::throwInvalidArgument("Revolution surface angular domain cannot exceed one period");
    const ParameterDomain curveDomain = profile_.domain();
    const double tolerance = std::max(curveDomain.width(), 1.0) * 1e-12;
    if (domain_.v.lower < curveDomain.lower - tolerance || domain_.v.upper > curveDomain.upper + tolerance)
        detail::throwInvalidArgument("Revolution surface profile domain exceeds its profile curve");
    domain_.v.lower = std::max(curveDomain.lower, domain_.v.lower);
    domain_.v.upper = std::min(curveDomain.upper, domain_.v.upper);

    double scale = 1.0;
    for (std::size_t i = 0; i <= profileSamples; ++i) {
        const ParameterPoint2 p = profile_.evaluate(profileSample(domain_.v, i)).point;
        scale = std::max({scale, std::fabs(p.u), std::fabs(p.v)});
    }
    const double axisTolerance = scale * 1e-12;
    for (std::size_t i = 0; i <= profileSamples; ++i) {
        const double r = profile_.evaluate(profileSample(domain_.v, i)).point.u;
        const bool endPole = i == 0 || i == profileSamples;
        if (!isFinite(r) || r < -axisTolerance || (!endPole && !(r > axisTolerance)))
            detail::throwInvalidArgument("Revolution surface profile must stay off its axis except at an end pole");
    }
}

SurfaceEvaluation RevolutionSurface::evaluate(double u, double v) const {
    if (!domain_.u.contains(u)) detail::throwOutOfRange("Revolution surface parameter is outside its angular domain");
    return evaluatePeriodic(u, v);
}

SurfaceEvaluation RevolutionSurface::evaluatePeriodic(double u, double v) const {
    if (!isFinite(u) || !domain_.v.contains(v))
        detail::throwOutOfRange("Revolution surface parameters are outside the profile domain");
    const ParameterCurveEvaluation e = profile_.evaluate(v);
    const double r = e.point.u;
    const double h = e.point.v;
    const double dr = e.derivative.u;
    const double dh = e.derivative.v;
    const Vector3 radial = radialDirection(placement_, u);
    const Vector3 tangent = radialTangent(placement_, u);
    const Vector3 axis = placement_.axis();
    const Vector3 meridianNormal = radial * dh - axis * dr;
    if (meridianNormal.length() == 0.0)
        detail::throwInvalidArgument("Revolution surface profile has a stationary point");
    const double rho = std::max(r, 0.0);
    const Point3 point = placement_.origin() + radial * rho + axis * h;
    return {point, tangent * rho, radial * dr + axis * dh, Direction3(meridianNormal)};
}

ParameterPoint2 RevolutionSurface::radialAxialOf(const Point3& point) const {
    const Vector3 d = point - placement_.origin();
    const Vector3 axis = placement_.axis();
    const double height = dot(d, axis);
    // Kept as plain arithmetic: an overflow must surface as a non-finite
    // parameter point, not as a coordinate error.
    const double ax = d.x() - height * axis.x();
    const double ay = d.y() - height * axis.y();
    const double az = d.z() - height * axis.z();
    const double radius = std::sqrt(ax * ax + ay * ay + az * az);
    return ParameterPoint2(radius, height);
}

double RevolutionSurface::profileParameterOf(const Point3& point) const {
    const ParameterPoint2 q = radialAxialOf(point);
    double best = domain_.v.lower;
    double bestDistance = squaredDistance(profile_.evaluate(best).point, q);
    for (std::size_t i = 1; i <= profileSamples; ++i) {
        const double t = profileSample(domain_.v, i);
        const double distance = squaredDistance(profile_.evaluate(t).point, q);
        if (distance < bestDistance) {
            best = t;
            bestDistance = distance;
        }
    }
    double t = best;
    for (int step = 0; step < 32; ++step) {
        const ParameterCurveEvaluation e = profile_.evaluate(t);
        const double speed = e.derivative.u * e.derivative.u + e.derivative.v * e.derivative.v;
        if (!(speed > 0.0)) break;
        const double along = e.derivative.u * (e.point.u - q.u) + e.derivative.v * (e.point.v - q.v);
        const double next = std::clamp(t - along / speed, domain_.v.lower, domain_.v.upper);
        if (!(next == next)) break;  // a NaN step leaves the last accepted value
        const double here = squaredDistance(e.point, q);
        const double there = squaredDistance(profile_.evaluate(next).point, q);
        if (there > here || next == t) break;
        t = next;
    }
    return t;
}

SurfaceProjection RevolutionSurface::project(const Point3& point) const {
    const double u = angleAboutSurfaceAxis(placement_, point);
    const double v = profileParameterOf(point);
    const double distance = (evaluatePeriodic(u, v).point - point).length();
    return {u, v, distance};
}

Direction3 RevolutionSurface::normalAt(const Point3& point) const {
    return evaluatePeriodic(angleAboutSurfaceAxis(placement_, point), profileParameterOf(point)).normal;
}

double RevolutionSurface::signedDistance(const Point3& point) const {
    const ParameterPoint2 q = radialAxialOf(point);
    const ParameterCurveEvaluation e = profile_.evaluate(profileParameterOf(point));
    const double du = q.u - e.point.u;
    const double dv = q.v - e.point.v;
    const double magnitude = std::sqrt(du * du + dv * dv);
    const bool negative = e.derivative.v * du - e.derivative.u * dv < 0.0;
    return negative ? -magnitude : magnitude;
}

RevolutionSurface RevolutionSurface::withId(SurfaceId id) const {
    if (!id.isValid()) detail::throwInvalidArgument("Surface identity must be valid");
    RevolutionSurface copy = *this;
    copy.id_ = id;
    return copy;
}

}  // namespace morvi::geometry
