#pragma once

#include <cstdint>
#include <vector>

#include "geometry/curves/curve_evaluation.h"
#include "geometry/ids/stable_id.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

// A non-rational B-spline curve of model space. Knots are given as distinct
// values with multiplicities and expanded once here.
class BSplineCurve {
public:
    BSplineCurve(CurveId id, std::uint32_t degree, std::vector<Point3> controlPoints, std::vector<double> knotValues,
                 std::vector<std::uint32_t> multiplicities, bool closed, bool periodic);

    [[nodiscard]] CurveId id() const noexcept { return id_; }
    [[nodiscard]] std::uint32_t degree() const noexcept { return degree_; }
    [[nodiscard]] const std::vector<Point3>& controlPoints() const noexcept { return controlPoints_; }
    [[nodiscard]] const std::vector<double>& knotValues() const noexcept { return knotValues_; }
    [[nodiscard]] const std::vector<std::uint32_t>& multiplicities() const noexcept { return multiplicities_; }
    [[nodiscard]] const std::vector<double>& knots() const noexcept { return knots_; }
    [[nodiscard]] const ParameterDomain& domain() const noexcept { return domain_; }
    [[nodiscard]] bool closed() const noexcept { return closed_; }
    [[nodiscard]] bool periodic() const noexcept { return periodic_; }

    [[nodiscard]] CurveEvaluation evaluate(double t) const;

    friend bool operator==(const BSplineCurve&, const BSplineCurve&) = default;

private:
    CurveId id_;
    std::uint32_t degree_;
    std::vector<Point3> controlPoints_;
    std::vector<double> knotValues_;
    std::vector<std::uint32_t> multiplicities_;
    std::vector<double> knots_;
    ParameterDomain domain_;
    bool closed_;
    bool periodic_;
};

}  // namespace morvi::geometry
