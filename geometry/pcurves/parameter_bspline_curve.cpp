#include "geometry/pcurves/parameter_bspline_curve.h"

#include "geometry/splines/bspline_basis.h"

namespace morvi::geometry {

ParameterBSplineCurve::ParameterBSplineCurve(std::uint32_t degree, std::vector<ParameterPoint2> controlPoints,
                                             std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities,
                                             bool closed, bool periodic)
    : degree_(degree),
      controlPoints_(std::move(controlPoints)),
      knotValues_(std::move(knotValues)),
      multiplicities_(std::move(multiplicities)),
      closed_(closed),
      periodic_(periodic) {
    if (degree_ < 1 || controlPoints_.size() < static_cast<std::size_t>(degree_) + 1)
        detail::throwInvalidArgument("P-curve B-spline degree must be positive and below its control count");
    knots_ = expandKnots(knotValues_, multiplicities_, degree_, controlPoints_.size(), parameterCurveKnotMessages);
    domain_ = {knots_[degree_], knots_[controlPoints_.size()]};
    domain_.validate();
    if (periodic_ && !closed_) detail::throwInvalidArgument("Periodic P-curves must also be closed");
}

ParameterCurveEvaluation ParameterBSplineCurve::evaluate(double t) const {
    if (!domain_.contains(t)) detail::throwOutOfRange("P-curve parameter is outside its domain");
    const std::size_t p = degree_;
    const std::size_t k = findKnotSpan(knots_, degree_, controlPoints_.size(), domain_.upper, t);
    // The derivative uses the degree p - 1 row of the same triangle.
    const auto [basis, lower] = bsplineBasisWithLowerDegree(k, degree_, knots_, t);
    double u = 0.0, v = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        u += basis[i] * controlPoints_[k - p + i].u;
        v += basis[i] * controlPoints_[k - p + i].v;
    }
    double du = 0.0, dv = 0.0;
    for (std::size_t i = 0; i < p; ++i) {
        const std::size_t j = k - p + i;
        const double delta = knots_[j + p + 1] - knots_[j + 1];
        if (!(delta > 0.0)) continue;
        const double factor = lower[i] * static_cast<double>(p) / delta;
        du += factor * (controlPoints_[j + 1].u - controlPoints_[j].u);
        dv += factor * (controlPoints_[j + 1].v - controlPoints_[j].v);
    }
    return {ParameterPoint2(u, v), ParameterVector2{du, dv}};
}

}  // namespace morvi::geometry
