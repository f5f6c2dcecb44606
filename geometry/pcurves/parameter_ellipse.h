#pragma once

#include "geometry/pcurves/parameter_curve_evaluation.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

// centre + cos t xAxis + sin t yAxis; the axes need not be unit vectors.
class ParameterEllipse {
public:
    ParameterEllipse(const ParameterPoint2& centre, const ParameterVector2& xAxis, const ParameterVector2& yAxis,
                     const ParameterDomain& domain);

    [[nodiscard]] const ParameterPoint2& centre() const noexcept { return centre_; }
    [[nodiscard]] const ParameterVector2& xAxis() const noexcept { return xAxis_; }
    [[nodiscard]] const ParameterVector2& yAxis() const noexcept { return yAxis_; }
    [[nodiscard]] const ParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] ParameterCurveEvaluation evaluate(double t) const;

    friend bool operator==(const ParameterEllipse&, const ParameterEllipse&) = default;

private:
    ParameterPoint2 centre_;
    ParameterVector2 xAxis_;
    ParameterVector2 yAxis_;
    ParameterDomain domain_;
};

}  // namespace morvi::geometry
