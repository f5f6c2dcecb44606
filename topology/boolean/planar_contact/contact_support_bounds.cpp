#include "topology/boolean/planar_contact/contact_support_bounds.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "geometry/trims/trim_context.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/brep/brep.h"
#include "topology/trims/face_trim_retry.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

// 2^-48: a plane whose in-plane part of the direction is this small is
// perpendicular to it, and the bound is the plane's one height.
constexpr double perpendicularPlaneSlack = 3.552713678800501e-15;

[[noreturn]] void supportUnavailable() {
    throw Failure("union_contact_unresolved", "Contact support bound is unavailable");
}

// k = |direction projected onto a conic's plane|: the half-width factor of
// a circle's height range.
double inPlaneFactor(const geometry::AxisPlacement3& placement, const Vector3& direction) {
    return geometry::checkedValue(
        std::hypot(dot(direction, placement.xDirection()), dot(direction, placement.yDirection())));
}

void mergeConic(SupportBound& bound, const geometry::AxisPlacement3& placement, double a, double b,
                const Point3& origin, const Vector3& direction) {
    const double c = heightAlong(placement.origin(), origin, direction);
    const double halfWidth = geometry::checkedValue(
        std::hypot(a * dot(direction, placement.xDirection()), b * dot(direction, placement.yDirection())));
    bound.merge(c - halfWidth);
    bound.merge(c + halfWidth);
}

void mergeControlPoints(Bounds& bounds, SupportBound& bound, const std::vector<Point3>& points, const Point3& origin,
                        const Vector3& direction) {
    for (const Point3& point : points) {
        chargeWork(bounds, 1);
        bound.merge(heightAlong(point, origin, direction));
    }
}

SupportBound rawCurveSupport(Bounds& bounds, const geometry::AnalyticCurve& curve, const Point3& origin,
                             const Vector3& direction) {
    SupportBound bound;
    const auto& value = curve.value();
    if (const auto* line = std::get_if<geometry::StraightLineCurve>(&value)) {
        bound.merge(heightAlong(line->evaluate(line->domain().lower).point, origin, direction));
        bound.merge(heightAlong(line->evaluate(line->domain().upper).point, origin, direction));
    } else if (const auto* circle = std::get_if<geometry::CircularCurve>(&value)) {
        mergeConic(bound, circle->placement(), circle->radius(), circle->radius(), origin, direction);
    } else if (const auto* ellipse = std::get_if<geometry::EllipticalCurve>(&value)) {
        mergeConic(bound, ellipse->placement(), ellipse->semiAxisX(), ellipse->semiAxisY(), origin, direction);
    } else if (const auto* spline = std::get_if<geometry::BSplineCurve>(&value)) {
        mergeControlPoints(bounds, bound, spline->controlPoints(), origin, direction);
    } else if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&value)) {
        mergeControlPoints(bounds, bound, rational->base().controlPoints(), origin, direction);
    } else {
        const auto& trimmed = std::get<geometry::TrimmedCurve>(value);
        const auto& basis = trimmed.basis();
        if (std::holds_alternative<geometry::StraightLineCurve>(basis)) {
            bound.merge(heightAlong(trimmed.evaluate(trimmed.trim().lower).point, origin, direction));
            bound.merge(heightAlong(trimmed.evaluate(trimmed.trim().upper).point, origin, direction));
        } else if (const auto* basisCircle = std::get_if<geometry::CircularCurve>(&basis)) {
            mergeConic(bound, basisCircle->placement(), basisCircle->radius(), basisCircle->radius(), origin,
                       direction);
        } else if (const auto* basisEllipse = std::get_if<geometry::EllipticalCurve>(&basis)) {
            mergeConic(bound, basisEllipse->placement(), basisEllipse->semiAxisX(), basisEllipse->semiAxisY(), origin,
                       direction);
        } else {
            mergeControlPoints(bounds, bound, std::get<geometry::BSplineCurve>(basis).controlPoints(), origin,
                               direction);
        }
    }
    return bound;
}

void mergeNet(Bounds& bounds, SupportBound& bound, const geometry::ControlNet& net, const Point3& origin,
              const Vector3& direction) {
    for (const std::vector<Point3>& row : net) mergeControlPoints(bounds, bound, row, origin, direction);
}

// The bound of a circle of radius |radius| about the placement's axis at the
// given height along it.
void mergeAxialCircle(SupportBound& bound, const geometry::AxisPlacement3& placement, double along, double radius,
                      const Point3& origin, const Vector3& direction) {
    const Point3 centre = placement.origin() + Vector3(placement.axis()) * along;
    const double c = heightAlong(centre, origin, direction);
    const double halfWidth = geometry::checkedValue(std::abs(radius) * inPlaneFactor(placement, direction));
    bound.merge(c - halfWidth);
    bound.merge(c + halfWidth);
}

SupportBound rawFaceSupport(Bounds& bounds, const Brep& brep, const Face& face, const Point3& origin,
                            const Vector3& direction) {
    const geometry::AnalyticSurface& surface = *[&] {
        const geometry::AnalyticSurface* found = brep.findSurface(face.surface);
        if (found == nullptr) throw Failure("union_contact_unresolved", "Contact boundary record is missing");
        return found;
    }();
    SupportBound bound;
    const auto& value = surface.value();
    if (const auto* plane = std::get_if<geometry::PlanarSurface>(&value)) {
        const Vector3 axis = plane->placement().axis();
        const Vector3 across = direction - axis * dot(direction, axis);
        if (across.length() <= perpendicularPlaneSlack) {
            bound.merge(heightAlong(plane->placement().origin(), origin, direction));
            return bound;
        }
        for (const FaceBoundId& id : face.bounds)
            bound.merge(loopSupportBound(bounds, brep, faceBoundOf(brep, id), origin, direction));
    } else if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&value)) {
        for (const double v : {cylinder->domain().v.lower, cylinder->domain().v.upper})
            mergeAxialCircle(bound, cylinder->placement(), v, cylinder->radius(), origin, direction);
    } else if (const auto* cone = std::get_if<geometry::ConicalSurface>(&value)) {
        if (!bounds.curvedSupport) supportUnavailable();
        const geometry::ParameterDomain range = conicalFaceParameterRange(bounds, brep, face, *cone);
        for (const double v : {range.lower, range.upper})
            mergeAxialCircle(bound, cone->placement(), v * std::cos(cone->semiAngle()), cone->radiusAt(v), origin,
                             direction);
    } else if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&value)) {
        if (!bounds.curvedSupport) supportUnavailable();
        const double c = heightAlong(sphere->placement().origin(), origin, direction);
        const double halfWidth = geometry::checkedValue(direction.length() * sphere->radius());
        bound.merge(c - halfWidth);
        bound.merge(c + halfWidth);
    } else if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&value)) {
        if (!bounds.curvedSupport) supportUnavailable();
        mergeAxialCircle(bound, torus->placement(), 0.0, torus->majorRadius(), origin, direction);
        const double tube = geometry::checkedValue(direction.length() * torus->minorRadius());
        bound.lower -= tube;
        bound.upper += tube;
    } else if (const auto* spline = std::get_if<geometry::BSplineSurface>(&value)) {
        mergeNet(bounds, bound, spline->controlNet(), origin, direction);
    } else if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&value)) {
        mergeNet(bounds, bound, rational->controlNet(), origin, direction);
    } else {
        supportUnavailable();
    }
    return bound;
}

// The angle of p on a conic, in its frame scaled to a unit circle.
double conicAngle(const geometry::AxisPlacement3& placement, double a, double b, const Point3& p) {
    const Vector3 offset = p - placement.origin();
    return std::atan2(dot(offset, placement.yDirection()) / b, dot(offset, placement.xDirection()) / a);
}

// Merges the heights of the arc's interior extremes: the conic's height is
// c0 + A cos t + B sin t, extreme at atan2(B, A) and half a turn on.
void mergeArcExtremes(SupportBound& bound, const Brep& brep, const Edge& edge,
                      const geometry::AxisPlacement3& placement, double a, double b, const Point3& origin,
                      const Vector3& direction) {
    const Point3& from = positionOf(brep, edge.sameSense ? edge.start : edge.end);
    const Point3& to = positionOf(brep, edge.sameSense ? edge.end : edge.start);
    const double theta0 = conicAngle(placement, a, b, from);
    double theta1 = edge.start == edge.end ? theta0 + geometry::twoPi : conicAngle(placement, a, b, to);
    while (theta1 <= theta0) theta1 += geometry::twoPi;
    const double along = dot(direction, placement.xDirection()) * a;
    const double across = dot(direction, placement.yDirection()) * b;
    const double c0 = heightAlong(placement.origin(), origin, direction);
    const double first = std::atan2(across, along);
    for (double candidate : {first, first + std::acos(-1.0)}) {
        while (candidate < theta0) candidate += geometry::twoPi;
        while (candidate - geometry::twoPi >= theta0) candidate -= geometry::twoPi;
        if (candidate <= theta1)
            bound.merge(geometry::checkedValue(c0 + along * std::cos(candidate) + across * std::sin(candidate)));
    }
}

// A face whose trims cannot be prepared, or that the classification cannot
// decide, counts as containing the point: the range only widens.
bool faceMayContain(const Brep& brep, const Face& face, double u, double v) {
    const geometry::ParameterPoint2 point(u, v);
    const geometry::TrimLimits limits{200000, 4096, 20000, 80};
    return classifyNativeFacePoint(brep, face.id, point, 1e-9, limits, {}).location != geometry::TrimLocation::outside;
}

}  // namespace

void SupportBound::merge(double value) noexcept {
    lower = std::min(lower, value);
    upper = std::max(upper, value);
}

void SupportBound::merge(const SupportBound& other) noexcept {
    merge(other.lower);
    merge(other.upper);
}

double heightAlong(const Point3& p, const Point3& origin, const Vector3& direction) {
    return geometry::checkedValue(dot(direction, p - origin));
}

SupportBound curveSupportBound(Bounds& bounds, const geometry::AnalyticCurve& curve, const Point3& origin,
                               const Vector3& direction) {
    chargeWork(bounds, 1);
    return rawCurveSupport(bounds, curve, origin, direction);
}

SupportBound loopSupportBound(Bounds& bounds, const Brep& brep, const FaceBound& bound, const Point3& origin,
                              const Vector3& direction) {
    SupportBound merged;
    for (const EdgeUseId& useId : loopOf(brep, bound.loop).edgeUses) {
        const Edge& edge = edgeOf(brep, edgeUseOf(brep, useId).edge);
        const geometry::AnalyticCurve& curve = curveOf(brep, edge.curve);
        chargeWork(bounds, 1);
        merged.merge(rawCurveSupport(bounds, curve, origin, direction));
    }
    return merged;
}

SupportBound faceSupportBound(Bounds& bounds, const Brep& brep, const Face& face, const Point3& origin,
                              const Vector3& direction) {
    chargeWork(bounds, 1);
    return rawFaceSupport(bounds, brep, face, origin, direction);
}

geometry::ParameterDomain conicalFaceParameterRange(Bounds& bounds, const Brep& brep, const Face& face,
                                                    const geometry::ConicalSurface& cone) {
    SupportBound heights;
    for (const FaceBoundId& id : face.bounds)
        heights.merge(
            loopSupportBound(bounds, brep, faceBoundOf(brep, id), cone.placement().origin(), cone.placement().axis()));
    const geometry::ParameterDomain own = cone.domain().v;
    const double c = std::cos(cone.semiAngle());
    if (heights.lower <= heights.upper && c > 0.0) {
        const double a = std::max(heights.lower / c, own.lower);
        const double b = std::min(heights.upper / c, own.upper);
        if (b >= a) return {a, b};
    }
    return own;
}

std::optional<SupportBound> cylindricalFaceHeightRange(Bounds& bounds, const Brep& brep, const Face& face,
                                                       const Point3& origin, const Vector3& direction) {
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    if (surface == nullptr || surface->kind() != geometry::SurfaceKind::cylindrical) return std::nullopt;
    SupportBound range;
    for (const FaceBoundId& boundId : face.bounds) {
        for (const EdgeUseId& useId : loopOf(brep, faceBoundOf(brep, boundId).loop).edgeUses) {
            chargeWork(bounds, 1);
            const Edge& edge = edgeOf(brep, edgeUseOf(brep, useId).edge);
            const geometry::AnalyticCurve& curve = curveOf(brep, edge.curve);
            range.merge(heightAlong(positionOf(brep, edge.start), origin, direction));
            range.merge(heightAlong(positionOf(brep, edge.end), origin, direction));
            const auto& value = curve.value();
            if (std::holds_alternative<geometry::StraightLineCurve>(value)) continue;
            if (const auto* circle = std::get_if<geometry::CircularCurve>(&value)) {
                mergeArcExtremes(range, brep, edge, circle->placement(), circle->radius(), circle->radius(), origin,
                                 direction);
            } else if (const auto* ellipse = std::get_if<geometry::EllipticalCurve>(&value)) {
                mergeArcExtremes(range, brep, edge, ellipse->placement(), ellipse->semiAxisX(), ellipse->semiAxisY(),
                                 origin, direction);
            } else {
                return std::nullopt;
            }
        }
    }
    return range;
}

std::optional<SupportBound> toroidalFaceRadialRange(Bounds& bounds, const Brep& brep, const Face& face,
                                                    const geometry::ToroidalSurface& torus) {
    const geometry::AxisPlacement3& frame = torus.placement();
    const Vector3 axis = frame.axis();
    SupportBound range;
    std::optional<double> referenceAngle;
    const auto distanceFromAxis = [&](const Point3& p) {
        const Vector3 offset = p - frame.origin();
        return (offset - axis * dot(offset, axis)).length();
    };
    for (const FaceBoundId& boundId : face.bounds) {
        for (const EdgeUseId& useId : loopOf(brep, faceBoundOf(brep, boundId).loop).edgeUses) {
            chargeWork(bounds, 1);
            const Edge& edge = edgeOf(brep, edgeUseOf(brep, useId).edge);
            const geometry::AnalyticCurve& curve = curveOf(brep, edge.curve);
            const std::optional<CircleView> view = circleViewOf(curve);
            if (!view) return std::nullopt;
            const geometry::CircularCurve* circle = view->circle;
            const double rho = distanceFromAxis(circle->placement().origin());
            const double cosAxes = std::abs(dot(axis, circle->placement().axis()));
            if (std::abs(cosAxes - 1.0) <= 1e-12 && rho <= bounds.coplanarTolerance) {
                range.merge(circle->radius());
                if (!referenceAngle) {
                    const Point3 middle = curve.evaluate(0.5 * (view->domain.lower + view->domain.upper)).point;
                    referenceAngle = geometry::angleAboutSurfaceAxis(frame, middle);
                }
            } else if (std::abs(circle->radius() - torus.minorRadius()) <= bounds.coplanarTolerance &&
                       std::abs(rho - torus.majorRadius()) <= bounds.coplanarTolerance && cosAxes <= 1e-12) {
                range.merge(distanceFromAxis(positionOf(brep, edge.start)));
                range.merge(distanceFromAxis(positionOf(brep, edge.end)));
            } else {
                return std::nullopt;
            }
        }
    }
    if (!referenceAngle || range.lower > range.upper) return std::nullopt;
    const double pi = std::acos(-1.0);
    if (faceMayContain(brep, face, *referenceAngle, pi) || faceMayContain(brep, face, *referenceAngle, -pi))
        range.merge(torus.majorRadius() - torus.minorRadius());
    if (faceMayContain(brep, face, *referenceAngle, 0.0)) range.merge(torus.majorRadius() + torus.minorRadius());
    return range;
}

}  // namespace morvi::topology::planar_contact_detail
