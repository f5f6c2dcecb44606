#include "geometry/pcurves/parameter_rational_bspline_curve.h"

#include <algorithm>

namespace morvi::geometry {

namespace {

std::vector<double> normalisedWeights(const std::vector<ParameterPoint2>& controls,
                                      const std::vector<double>& weights) {
    if (weights.empty() || weights.size() != controls.size())
        detail::throwInvalidArgument("Rational P-curve weights must match its controls");
    double largest = 0.0;
    for (double w : weights) {
        if (!isFinite(w) || !(w > 0.0))
            detail::throwInvalidArgument("Rational P-curve weights must be finite and positive");
        largest = std::max(largest, w);
    }
    std::vector<double> normalised;
    normalised.reserve(weights.size());
    for (double w : weights) {
        const double scaled = w / largest;
        if (scaled == 0.0) detail::throwInvalidArgument("Rational P-curve weight range is not representable");
        normalised.push_back(scaled);
    }
    return normalised;
}

std::vector<ParameterPoint2> numeratorControls(const std::vector<ParameterPoint2>& controls,
                                               const std::vector<double>& weights) {
    const std::vector<double> scaled = normalisedWeights(controls, weights);
    std::vector<ParameterPoint2> points;
    points.reserve(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i)
        points.emplace_back(scaled[i] * controls[i].u, scaled[i] * controls[i].v);
    return points;
}

std::vector<ParameterPoint2> denominatorControls(const std::vector<ParameterPoint2>& controls,
                                                 const std::vector<double>& weights) {
    const std::vector<double> scaled = normalisedWeights(controls, weights);
    std::vector<ParameterPoint2> points;
    points.reserve(controls.size());
    for (double w : scaled) points.emplace_back(w, 0.0);
    return points;
}

}  // namespace

ParameterRationalBSplineCurve::ParameterRationalBSplineCurve(std::uint32_t degree,
                                                             std::vector<ParameterPoint2> controlPoints,
                                                             std::vector<double> knotValues,
                                                             std::vector<std::uint32_t> multiplicities,
                                                             std::vector<double> weights, bool closed, bool periodic)
    : controlPoints_(std::move(controlPoints)),
      weights_(std::move(weights)),
      numerator_(degree, numeratorControls(controlPoints_, weights_), knotValues, multiplicities, closed, periodic),
      denominator_(degree, denominatorControls(controlPoints_, weights_), std::move(knotValues),
                   std::move(multiplicities), closed, periodic) {}

ParameterCurveEvaluation ParameterRationalBSplineCurve::evaluate(double t) const {
    const ParameterCurveEvaluation n = numerator_.evaluate(t);
    const ParameterCurveEvaluation d = denominator_.evaluate(t);
    const double w = d.point.u;
    const double dw = d.derivative.u;
    if (!isFinite(w) || !(w > 0.0)) detail::throwInvalidArgument("Rational P-curve denominator is not resolved");
    const ParameterPoint2 point(n.point.u / w, n.point.v / w);
    const ParameterVector2 derivative{(n.derivative.u - dw * point.u) / w, (n.derivative.v - dw * point.v) / w};
    if (!isFinite(derivative.u) || !isFinite(derivative.v))
        detail::throwInvalidArgument("Rational P-curve derivative is not finite");
    return {point, derivative};
}

}  // namespace morvi::geometry
