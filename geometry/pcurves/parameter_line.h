#pragma once

#include "geometry/pcurves/parameter_curve_evaluation.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

// origin + t direction in a parameter plane; the direction is not normalised,
// so t runs at |direction| times the arc length.
class ParameterLine {
public:
    ParameterLine(const ParameterPoint2& origin, const ParameterVector2& direction, const ParameterDomain& domain);

    [[nodiscard]] const ParameterPoint2& origin() const noexcept { return origin_; }
    [[nodiscard]] const ParameterVector2& direction() const noexcept { return direction_; }
    [[nodiscard]] const ParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] ParameterCurveEvaluation evaluate(double t) const;

    friend bool operator==(const ParameterLine&, const ParameterLine&) = default;

private:
    ParameterPoint2 origin_;
    ParameterVector2 direction_;
    ParameterDomain domain_;
};

}  // namespace morvi::geometry
