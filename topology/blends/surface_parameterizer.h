#pragma once

// Surface parameters of consecutive points along an edge: spline surfaces
// through a nearby-surface search that starts from its last answer, other
// kinds in closed form with their angles continued from a reference.

#include <optional>

#include "geometry/primitives/parameter_point2.h"
#include "topology/blends/nearby_surface.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class Point3;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

class SurfaceParameterizer {
public:
    explicit SurfaceParameterizer(const geometry::AnalyticSurface* surface);

    [[nodiscard]] geometry::ParameterPoint2 parametersOf(const geometry::Point3& p,
                                                         const geometry::ParameterPoint2& reference) const;

    // (du/dt, dv/dt) of the curve's image at t: the least-squares solution
    // of Su x + Sv y = c'(t) at (u, v).
    [[nodiscard]] geometry::ParameterVector2 parameterTangent(const geometry::AnalyticCurve& curve, double t,
                                                              const geometry::ParameterPoint2& uv) const;

    [[nodiscard]] const geometry::AnalyticSurface* surface() const { return surface_; }

private:
    const geometry::AnalyticSurface* surface_;
    bool torus_;
    std::optional<NearbySurface> spline_;
};

}  // namespace morvi::topology::edge_blend_detail
