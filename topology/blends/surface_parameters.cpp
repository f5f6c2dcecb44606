#include "topology/blends/surface_parameters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <variant>

#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "topology/blends/blend_failure.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

constexpr const char* noPlaneParameters = "No parameters on a plane.";

template <class Kind>
constexpr bool isAxialKind = std::is_same_v<Kind, geometry::CylindricalSurface> ||
                             std::is_same_v<Kind, geometry::ConicalSurface> ||
                             std::is_same_v<Kind, geometry::SphericalSurface> ||
                             std::is_same_v<Kind, geometry::ToroidalSurface> ||
                             std::is_same_v<Kind, geometry::RevolutionSurface>;

template <class Kind>
constexpr bool isSplineKind =
    std::is_same_v<Kind, geometry::BSplineSurface> || std::is_same_v<Kind, geometry::RationalBSplineSurface>;

const geometry::AnalyticSurface& requireCurvedSurface(const geometry::AnalyticSurface* surface) {
    if (surface == nullptr || surface->kind() == geometry::SurfaceKind::planar)
        throwBlendFailure(blendValidationCode, noPlaneParameters);
    return *surface;
}

}  // namespace

ParameterPoint2 closedFormParameters(const geometry::AnalyticSurface* surface, const Point3& p) {
    return std::visit(
        [&](const auto& kind) -> ParameterPoint2 {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (isSplineKind<Kind>) {
                const geometry::SurfaceProjection foot = kind.project(p);
                return {foot.u, foot.v};
            } else if constexpr (isAxialKind<Kind>) {
                const double u = geometry::angleAboutSurfaceAxis(kind.placement(), p);
                if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface>)
                    return {u, geometry::heightAlongSurfaceAxis(kind.placement(), p)};
                if constexpr (std::is_same_v<Kind, geometry::ConicalSurface>) return {u, kind.axialParameterOf(p)};
                if constexpr (std::is_same_v<Kind, geometry::SphericalSurface>) return {u, kind.latitudeOf(p)};
                if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) return {u, kind.tubeAngleOf(p)};
                if constexpr (std::is_same_v<Kind, geometry::RevolutionSurface>) return {u, kind.profileParameterOf(p)};
            } else {
                throwBlendFailure(blendValidationCode, noPlaneParameters);
            }
        },
        requireCurvedSurface(surface).value());
}

ParameterPoint2 closedFormParametersInDomain(const geometry::AnalyticSurface* surface, const Point3& p) {
    const ParameterPoint2 raw = closedFormParameters(surface, p);
    return std::visit(
        [&](const auto& kind) -> ParameterPoint2 {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (isAxialKind<Kind>) {
                const double u = periodIntoDomain(raw.u, kind.domain().u);
                if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>)
                    return {u, periodIntoDomain(raw.v, kind.domain().v)};
                return {u, raw.v};
            } else {
                return raw;
            }
        },
        surface->value());
}

double periodIntoDomain(double x, const geometry::ParameterDomain& domain) {
    auto inside = [&](double c) { return domain.lower - 1e-9 <= c && c <= domain.upper + 1e-9; };
    if (inside(x)) return x;
    const double moved = x + geometry::twoPi * std::round(((domain.lower + domain.upper) / 2 - x) / geometry::twoPi);
    return inside(moved) ? moved : x;
}

double unwrapAngleNear(double a, double reference) {
    // Whole turns in one move: a loop of single turns would not end for a
    // difference beyond 2^53 turns.
    if (a - reference > std::numbers::pi) a -= geometry::twoPi * std::ceil((a - reference - std::numbers::pi) / geometry::twoPi);
    if (reference - a > std::numbers::pi) a += geometry::twoPi * std::ceil((reference - a - std::numbers::pi) / geometry::twoPi);
    return a;
}

geometry::SurfaceEvaluation surfaceDerivativesAt(const geometry::AnalyticSurface* surface, double u, double v) {
    return std::visit(
        [&](const auto& kind) -> geometry::SurfaceEvaluation {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (isSplineKind<Kind>) {
                const geometry::SurfaceParameterDomain& domain = kind.domain();
                return kind.evaluate(std::clamp(u, domain.u.lower, domain.u.upper),
                                     std::clamp(v, domain.v.lower, domain.v.upper));
            } else if constexpr (isAxialKind<Kind>) {
                return kind.evaluatePeriodic(u, v);
            } else {
                throwBlendFailure(blendValidationCode, noPlaneParameters);
            }
        },
        requireCurvedSurface(surface).value());
}

std::optional<Point3> lineMeetingPoint(const Point3& p1, const Vector3& d1, const Point3& p2, const Vector3& d2,
                                       double tolerance) {
    const double a = geometry::dot(d1, d1);
    const double c = geometry::dot(d2, d2);
    const double b = geometry::dot(d1, d2);
    const double det = a * c - b * b;
    if (!(det > a * c * 1e-18)) return std::nullopt;
    const Vector3 w = p1 - p2;
    const double e = geometry::dot(d1, w);
    const double f = geometry::dot(d2, w);
    const Point3 q1 = p1 + d1 * ((b * f - c * e) / det);
    const Point3 q2 = p2 + d2 * ((a * f - b * e) / det);
    if ((q1 - q2).length() > tolerance) return std::nullopt;
    return q1 + (q2 - q1) / 2;
}

std::optional<double> linePlaneParameter(const Point3& p0, const Vector3& d, const Point3& q, const Vector3& n) {
    const double k = geometry::dot(n, d);
    if (std::abs(k) <= d.length() * 1e-12) return std::nullopt;
    return geometry::dot(q - p0, n) / k;
}

bool isTorus(const geometry::AnalyticSurface* surface) {
    return surface != nullptr && surface->kind() == geometry::SurfaceKind::toroidal;
}

}  // namespace morvi::topology::edge_blend_detail
