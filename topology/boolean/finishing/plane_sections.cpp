#include "topology/boolean/finishing/plane_sections.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

Vector3 sectionUnit(const Vector3& v) {
    const double length = v.length();
    if (!(length > 1e-300) || !std::isfinite(length))
        throw std::invalid_argument("Vector divisor must be finite and non-zero");
    return v / length;
}

Point3 offsetPoint(const Point3& p, const Vector3& v) { return p + v; }

const geometry::AxisPlacement3* symmetryPlacementOf(const geometry::AnalyticSurface& surface) {
    return std::visit(
        [](const auto& s) -> const geometry::AxisPlacement3* {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::CylindricalSurface> ||
                          std::is_same_v<S, geometry::ConicalSurface> ||
                          std::is_same_v<S, geometry::SphericalSurface> ||
                          std::is_same_v<S, geometry::ToroidalSurface> ||
                          std::is_same_v<S, geometry::RevolutionSurface>) {
                return &s.placement();
            } else {
                return nullptr;
            }
        },
        surface.value());
}

std::optional<PlaneSection> circleSection(const Point3& centre, const Vector3& normal, double radius) {
    return PlaneSection{planeSectionCircle, centre, normal, radius};
}

std::optional<PlaneSection> lineSection(const Point3& point, const Vector3& direction) {
    return PlaneSection{planeSectionLine, point, direction, 0.0};
}

}  // namespace

double lineDistance(const Point3& origin, const Vector3& direction, const Point3& p) {
    const Vector3 v = origin - p;
    return (v - direction * geometry::dot(v, direction)).length();
}

geometry::ParameterPoint2 planeParameters(const geometry::PlanarSurface& plane, const Point3& p) {
    const Vector3 d = p - plane.placement().origin();
    return {geometry::dot(d, plane.placement().xDirection().vector()),
            geometry::dot(d, plane.placement().yDirection().vector())};
}

Point3 projectOntoPlane(const Vector3& n, const geometry::PlanarSurface& plane, const Point3& p) {
    return p - n * geometry::dot(p - plane.placement().origin(), n);
}

double analyticSurfaceDistance(const geometry::AnalyticSurface* surface, const Point3& p) {
    if (surface == nullptr) return 1e300;
    return std::visit(
        [&](const auto& s) -> double {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::PlanarSurface>) {
                return std::abs(geometry::dot(p - s.placement().origin(), s.placement().axis().vector()));
            } else if constexpr (std::is_same_v<S, geometry::BSplineSurface> ||
                                 std::is_same_v<S, geometry::RationalBSplineSurface>) {
                return 1e300;
            } else {
                return std::abs(s.signedDistance(p));
            }
        },
        surface->value());
}

std::optional<PlaneSection> planePlaneSection(const geometry::PlanarSurface& first,
                                              const geometry::PlanarSurface& second, const Point3& start,
                                              const Point3& end, double tolerance) {
    const Vector3 nP = first.placement().axis().vector();
    const Vector3 nQ = second.placement().axis().vector();
    const Vector3 u = geometry::cross(nP, nQ);
    if (!(std::max((end - start).length(), 1.0) * u.length() > tolerance / 4)) return std::nullopt;
    const double aP = geometry::dot(nP, first.placement().origin() - start);
    const double aQ = geometry::dot(nQ, second.placement().origin() - start);
    const double c = geometry::dot(nP, nQ);
    const double alpha = (aP - c * aQ) / (1 - c * c);
    const double beta = (aQ - c * aP) / (1 - c * c);
    return lineSection(start + nP * alpha + nQ * beta, sectionUnit(u));
}

std::optional<PlaneSection> planeAxialSection(const geometry::PlanarSurface& plane,
                                              const geometry::AnalyticSurface& other, const Point3& start,
                                              const Point3& end, double tolerance) {
    const geometry::AxisPlacement3* placement = symmetryPlacementOf(other);
    if (placement == nullptr) return std::nullopt;
    const Vector3 n = plane.placement().axis().vector();
    const Point3& op = plane.placement().origin();
    const Point3& o = placement->origin();
    const Vector3 a = placement->axis().vector();
    const double q = tolerance / 4;
    const double s = std::max((end - start).length() + (start - o).length(), 1.0);
    const double c = geometry::dot(a, n);
    const double sine = std::sqrt(std::max(0.0, 1 - c * c));

    if (q >= sine * s) {
        // The axis is normal to the plane: a circle about it.
        const double w = geometry::dot(op - o, a);
        const Point3 centre = offsetPoint(o, a * w);
        double radius = 0.0;
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&other.value())) {
            radius = cylinder->radius();
        } else if (const auto* cone = std::get_if<geometry::ConicalSurface>(&other.value())) {
            radius = cone->radiusAt(w / std::cos(cone->semiAngle()));
        } else if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&other.value())) {
            radius = std::sqrt(std::max(0.0, sphere->radius() * sphere->radius() - w * w));
        } else if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&other.value())) {
            const double minor = torus->minorRadius();
            const double major = torus->majorRadius();
            const double h = std::sqrt(std::max(0.0, minor * minor - w * w));
            const double k = lineDistance(centre, a, start);
            radius = std::abs(major - h - k) > std::abs(major + h - k) ? major + h : major - h;
        } else {
            radius = lineDistance(centre, a, start);
        }
        if (!(radius > tolerance)) return std::nullopt;
        return circleSection(projectOntoPlane(n, plane, centre), c > 0 ? n : -n, radius);
    }
    if (q < std::abs(c) * s) return std::nullopt;

    // The axis is parallel to the plane.
    const Vector3 d = sectionUnit(a - n * c);
    const Point3 f = projectOntoPlane(n, plane, o);
    const Point3 foot = offsetPoint(o, a * geometry::dot(start - o, a));
    const double h = geometry::dot(foot - op, n);
    if (q >= std::abs(h)) {
        Vector3 m = sectionUnit(geometry::cross(d, n));
        if (geometry::dot(start - f, m) < 0) m = -m;
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&other.value()))
            return lineSection(offsetPoint(f, m * cylinder->radius()), d);
        if (const auto* cone = std::get_if<geometry::ConicalSurface>(&other.value()))
            return lineSection(offsetPoint(f, m * cone->referenceRadius()),
                               sectionUnit(d * std::cos(cone->semiAngle()) + m * std::sin(cone->semiAngle())));
        if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&other.value()))
            return circleSection(f, n, sphere->radius());
        if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&other.value()))
            return circleSection(offsetPoint(f, m * torus->majorRadius()), n, torus->minorRadius());
        return std::nullopt;
    }
    const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&other.value());
    if (cylinder == nullptr || !(std::abs(h) < cylinder->radius())) return std::nullopt;
    const Vector3 m = sectionUnit(geometry::cross(n, d));
    const double e = std::sqrt(cylinder->radius() * cylinder->radius() - h * h);
    const Point3 plus = offsetPoint(f, m * e);
    const Point3 minus = offsetPoint(f, m * -e);
    return lineSection(lineDistance(minus, d, start) < lineDistance(plus, d, start) ? minus : plus, d);
}

geometry::ParametricCurve planarPCurve(const geometry::PlanarSurface& plane, const geometry::AnalyticCurve& curve) {
    const Vector3 x = plane.placement().xDirection().vector();
    const Vector3 y = plane.placement().yDirection().vector();
    if (const auto* straight = std::get_if<geometry::StraightLineCurve>(&curve.value())) {
        const Vector3 d = straight->direction().vector();
        return geometry::ParameterLine(planeParameters(plane, straight->origin()),
                                       {geometry::dot(d, x), geometry::dot(d, y)}, straight->domain());
    }
    const auto& arc = std::get<geometry::CircularCurve>(curve.value());
    const double r = arc.radius();
    const Vector3 cx = arc.placement().xDirection().vector();
    const Vector3 cy = arc.placement().yDirection().vector();
    return geometry::ParameterCircle(planeParameters(plane, arc.placement().origin()),
                                     {r * geometry::dot(cx, x), r * geometry::dot(cx, y)},
                                     {r * geometry::dot(cy, x), r * geometry::dot(cy, y)}, arc.domain());
}

}  // namespace morvi::topology
