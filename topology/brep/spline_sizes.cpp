#include "topology/brep/spline_sizes.h"

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::topology {

namespace {

std::uint64_t netSize(const auto& net) noexcept {
    std::uint64_t total = 0;
    for (const auto& row : net) total += row.size();
    return total;
}

}  // namespace

SplineSizes splineSizes(const geometry::AnalyticCurve& curve) noexcept {
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value()))
        return {spline->controlPoints().size(), spline->knots().size(), 0};
    if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve.value()))
        return {rational->base().controlPoints().size(), rational->base().knots().size(), rational->weights().size()};
    return {};
}

SplineSizes splineSizes(const geometry::AnalyticSurface& surface) noexcept {
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface.value()))
        return {netSize(spline->controlNet()), spline->knotsU().size() + spline->knotsV().size(), 0};
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value()))
        return {netSize(rational->controlNet()), rational->knotsU().size() + rational->knotsV().size(),
                netSize(rational->weights())};
    return {};
}

SplineSizes splineSizes(const geometry::ParametricCurve& curve) noexcept {
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&curve.value()))
        return {spline->controlPoints().size(), spline->knots().size(), 0};
    if (const auto* rational = std::get_if<geometry::ParameterRationalBSplineCurve>(&curve.value()))
        return {rational->controlPoints().size(), rational->numerator().knots().size(), rational->weights().size()};
    return {};
}

}  // namespace morvi::topology
