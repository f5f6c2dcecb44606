#include "topology/blends/surface_parameterizer.h"

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/surface_parameters.h"

namespace morvi::topology::edge_blend_detail {

SurfaceParameterizer::SurfaceParameterizer(const geometry::AnalyticSurface* surface)
    : surface_(surface), torus_(isTorus(surface)) {
    if (surface != nullptr && geometry::isSplineSurface(*surface)) spline_.emplace(surface, false);
}

geometry::ParameterPoint2 SurfaceParameterizer::parametersOf(const geometry::Point3& p,
                                                             const geometry::ParameterPoint2& reference) const {
    if (spline_) {
        (void)spline_->nearestEvaluation(p);
        return spline_->lastParameters();
    }
    const geometry::ParameterPoint2 raw = closedFormParameters(surface_, p);
    const double u = unwrapAngleNear(raw.u, reference.u);
    return {u, torus_ ? unwrapAngleNear(raw.v, reference.v) : raw.v};
}

geometry::ParameterVector2 SurfaceParameterizer::parameterTangent(const geometry::AnalyticCurve& curve, double t,
                                                                  const geometry::ParameterPoint2& uv) const {
    const geometry::Vector3 c = curve.evaluate(t).derivative;
    const geometry::SurfaceEvaluation e = surfaceDerivativesAt(surface_, uv.u, uv.v);
    const double a = geometry::dot(e.derivativeU, e.derivativeU);
    const double b = geometry::dot(e.derivativeU, e.derivativeV);
    const double cc = geometry::dot(e.derivativeV, e.derivativeV);
    const double det = a * cc - b * b;
    const double uc = geometry::dot(e.derivativeU, c);
    const double vc = geometry::dot(e.derivativeV, c);
    return {(cc * uc - b * vc) / det, (a * vc - b * uc) / det};
}

}  // namespace morvi::topology::edge_blend_detail
