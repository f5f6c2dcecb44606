#pragma once

#include "geometry/pcurves/parameter_bspline_curve.h"

namespace morvi::geometry {

// A rational p-curve held as two B-splines of the same knots: the numerator
// with controls (w'u, w'v) and the denominator with controls (w', 0), where
// w' is the weight divided by the largest weight.
class ParameterRationalBSplineCurve {
public:
    ParameterRationalBSplineCurve(std::uint32_t degree, std::vector<ParameterPoint2> controlPoints,
                                  std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities,
                                  std::vector<double> weights, bool closed, bool periodic);

    [[nodiscard]] const std::vector<ParameterPoint2>& controlPoints() const noexcept { return controlPoints_; }
    [[nodiscard]] const std::vector<double>& weights() const noexcept { return weights_; }
    [[nodiscard]] const ParameterBSplineCurve& numerator() const noexcept { return numerator_; }
    [[nodiscard]] const ParameterBSplineCurve& denominator() const noexcept { return denominator_; }
    [[nodiscard]] const ParameterDomain& domain() const noexcept { return numerator_.domain(); }

    [[nodiscard]] ParameterCurveEvaluation evaluate(double t) const;

    friend bool operator==(const ParameterRationalBSplineCurve&, const ParameterRationalBSplineCurve&) = default;

private:
    std::vector<ParameterPoint2> controlPoints_;
    std::vector<double> weights_;
    ParameterBSplineCurve numerator_;
    ParameterBSplineCurve denominator_;
};

}  // namespace morvi::geometry
