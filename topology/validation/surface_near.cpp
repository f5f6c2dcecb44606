#include "topology/validation/surface_near.h"

#include <algorithm>
#include <variant>

#include "geometry/surfaces/analytic_surface.h"

namespace morvi::topology {

namespace {

double snapOntoDomain(double value, const geometry::ParameterDomain& domain) {
    const double tol = std::max(domain.upper - domain.lower, 1.0) * 1e-12;
    if (value >= domain.lower - tol && value < domain.lower) return domain.lower;
    if (value > domain.upper && value <= domain.upper + tol) return domain.upper;
    return value;
}

geometry::SurfaceDerivatives fromEvaluation(const geometry::SurfaceEvaluation& e) {
    return {e.point, e.derivativeU, e.derivativeV};
}

}  // namespace

geometry::SurfaceDerivatives evaluateSurfaceNear(const geometry::AnalyticSurface& surface, double u, double v) {
    return std::visit(
        [&](const auto& s) -> geometry::SurfaceDerivatives {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::PlanarSurface>) {
                return fromEvaluation(s.evaluate(u, v));
            } else {
                const double su = snapOntoDomain(u, s.domain().u);
                const double sv = snapOntoDomain(v, s.domain().v);
                if constexpr (std::is_same_v<S, geometry::BSplineSurface> ||
                              std::is_same_v<S, geometry::RationalBSplineSurface>) {
                    return s.derivatives(su, sv);
                } else {
                    return fromEvaluation(s.evaluate(su, sv));
                }
            }
        },
        surface.value());
}

geometry::SurfaceDerivatives evaluateSurfaceUnbounded(const geometry::AnalyticSurface& surface, double u, double v) {
    return std::visit(
        [&](const auto& s) -> geometry::SurfaceDerivatives {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::PlanarSurface>) {
                return fromEvaluation(s.evaluate(u, v));
            } else if constexpr (std::is_same_v<S, geometry::BSplineSurface> ||
                                 std::is_same_v<S, geometry::RationalBSplineSurface>) {
                const geometry::SurfaceParameterDomain& d = s.domain();
                return s.derivatives(std::clamp(u, d.u.lower, d.u.upper), std::clamp(v, d.v.lower, d.v.upper));
            } else if constexpr (std::is_same_v<S, geometry::ToroidalSurface>) {
                return fromEvaluation(s.evaluatePeriodic(u, v));
            } else {
                const geometry::ParameterDomain& d = s.domain().v;
                return fromEvaluation(s.evaluatePeriodic(u, std::clamp(v, d.lower, d.upper)));
            }
        },
        surface.value());
}

}  // namespace morvi::topology
