#pragma once

#include "geometry/curves/bspline_curve.h"

namespace morvi::geometry {

// C(t) = sum w_i N_i(t) P_i / sum w_i N_i(t), evaluated with the weights
// divided by their maximum.
class RationalBSplineCurve {
public:
    RationalBSplineCurve(CurveId id, std::uint32_t degree, std::vector<Point3> controlPoints,
                         std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities,
                         std::vector<double> weights, bool closed, bool periodic);

    // The B-spline part: id, degree, control points, knots, domain and flags.
    [[nodiscard]] const BSplineCurve& base() const noexcept { return base_; }
    [[nodiscard]] CurveId id() const noexcept { return base_.id(); }
    [[nodiscard]] const ParameterDomain& domain() const noexcept { return base_.domain(); }
    [[nodiscard]] const std::vector<double>& weights() const noexcept { return weights_; }
    [[nodiscard]] double maximumWeight() const noexcept { return maximumWeight_; }

    [[nodiscard]] CurveEvaluation evaluate(double t) const;

    friend bool operator==(const RationalBSplineCurve&, const RationalBSplineCurve&) = default;

private:
    BSplineCurve base_;
    std::vector<double> weights_;
    double maximumWeight_;
};

}  // namespace morvi::geometry
