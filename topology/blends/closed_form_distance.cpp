#include "topology/blends/closed_form_distance.h"

#include <type_traits>
#include <variant>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_failure.h"

namespace morvi::topology::edge_blend_detail {

double closedFormDistance(const geometry::AnalyticSurface* surface, const geometry::Point3& x) {
    constexpr const char* noDistance = "A face next to the edge has no closed-form distance.";
    if (surface == nullptr) throwBlendFailure(unsupportedEdgeCode, noDistance);
    return std::visit(
        [&](const auto& kind) -> double {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                return geometry::dot(x - kind.placement().origin(), kind.placement().axis().vector());
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineSurface> ||
                                 std::is_same_v<Kind, geometry::RationalBSplineSurface>) {
                const geometry::SurfaceProjection foot = kind.project(x);
                const geometry::SurfaceEvaluation e = kind.evaluate(foot.u, foot.v);
                return geometry::dot(x - e.point, e.normal.vector());
            } else {
                return kind.signedDistance(x);
            }
        },
        surface->value());
}

}  // namespace morvi::topology::edge_blend_detail
