#pragma once

#include <cstdint>
#include <vector>

#include "geometry/pcurves/parameter_curve_evaluation.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

// A B-spline curve in a parameter plane.
class ParameterBSplineCurve {
public:
    ParameterBSplineCurve(std::uint32_t degree, std::vector<ParameterPoint2> controlPoints,
                          std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities, bool closed,
                          bool periodic);

    [[nodiscard]] std::uint32_t degree() const noexcept { return degree_; }
    [[nodiscard]] const std::vector<ParameterPoint2>& controlPoints() const noexcept { return controlPoints_; }
    [[nodiscard]] const std::vector<double>& knotValues() const noexcept { return knotValues_; }
    [[nodiscard]] const std::vector<std::uint32_t>& multiplicities() const noexcept { return multiplicities_; }
    [[nodiscard]] const std::vector<double>& knots() const noexcept { return knots_; }
    [[nodiscard]] const ParameterDomain& domain() const noexcept { return domain_; }
    [[nodiscard]] bool closed() const noexcept { return closed_; }
    [[nodiscard]] bool periodic() const noexcept { return periodic_; }

    [[nodiscard]] ParameterCurveEvaluation evaluate(double t) const;

    friend bool operator==(const ParameterBSplineCurve&, const ParameterBSplineCurve&) = default;

private:
    std::uint32_t degree_;
    std::vector<ParameterPoint2> controlPoints_;
    std::vector<double> knotValues_;
    std::vector<std::uint32_t> multiplicities_;
    std::vector<double> knots_;
    ParameterDomain domain_;
    bool closed_;
    bool periodic_;
};

}  // namespace morvi::geometry
