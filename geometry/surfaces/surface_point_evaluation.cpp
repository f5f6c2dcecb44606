#include "geometry/surfaces/surface_point_evaluation.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

SurfaceDerivatives withoutNormal(const SurfaceEvaluation& e) { return {e.point, e.derivativeU, e.derivativeV}; }

SurfaceParameterDomain axiallyWidened(const SurfaceParameterDomain& domain, double v) {
    SurfaceParameterDomain widened = domain;
    widened.v.lower = std::min(v, domain.v.lower);
    widened.v.upper = std::max(v, domain.v.upper);
    return widened;
}

}  // namespace

Point3 surfacePointAt(const AnalyticSurface& surface, double u, double v) {
    return std::visit(
        [u, v](const auto& s) -> Point3 {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, PlanarSurface>) {
                return s.point(u, v);
            } else if constexpr (std::is_same_v<Kind, BSplineSurface> || std::is_same_v<Kind, RationalBSplineSurface>) {
                return s.derivatives(u, v).point;
            } else {
                return s.evaluatePeriodic(u, v).point;
            }
        },
        surface.value());
}

SurfaceDerivatives surfaceDerivativesAt(const AnalyticSurface& surface, double u, double v) {
    return std::visit(
        [u, v](const auto& s) -> SurfaceDerivatives {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, PlanarSurface>) {
                return withoutNormal(s.evaluate(u, v));
            } else if constexpr (std::is_same_v<Kind, BSplineSurface> || std::is_same_v<Kind, RationalBSplineSurface>) {
                return s.derivatives(u, v);
            } else if constexpr (std::is_same_v<Kind, CylindricalSurface>) {
                const CylindricalSurface widened(s.id(), s.placement(), s.radius(), axiallyWidened(s.domain(), v));
                return withoutNormal(widened.evaluatePeriodic(u, v));
            } else if constexpr (std::is_same_v<Kind, ConicalSurface>) {
                const ConicalSurface widened(s.id(), s.placement(), s.referenceRadius(), s.semiAngle(),
                                             axiallyWidened(s.domain(), v));
                return withoutNormal(widened.evaluatePeriodic(u, v));
            } else if constexpr (std::is_same_v<Kind, SphericalSurface>) {
                const SphericalSurface widened(s.id(), s.placement(), s.radius(), axiallyWidened(s.domain(), v));
                return withoutNormal(widened.evaluatePeriodic(u, v));
            } else {
                return withoutNormal(s.evaluatePeriodic(u, v));
            }
        },
        surface.value());
}

std::optional<SurfaceParameterDomain> surfaceDomainOf(const AnalyticSurface& surface) {
    return std::visit(
        [](const auto& s) -> std::optional<SurfaceParameterDomain> {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, PlanarSurface>) {
                return std::nullopt;
            } else {
                return s.domain();
            }
        },
        surface.value());
}

}  // namespace morvi::geometry
