#pragma once

#include "geometry/curves/curve_evaluation.h"
#include "geometry/ids/stable_id.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

// An ellipse about the placement's axis, semi-axes along xDirection and
// yDirection; the parameter is the angle.
class EllipticalCurve {
public:
    EllipticalCurve(CurveId id, const AxisPlacement3& placement, double semiAxisX, double semiAxisY,
                    const ParameterDomain& domain);

    [[nodiscard]] CurveId id() const noexcept { return id_; }
    [[nodiscard]] const AxisPlacement3& placement() const noexcept { return placement_; }
    [[nodiscard]] double semiAxisX() const noexcept { return semiAxisX_; }
    [[nodiscard]] double semiAxisY() const noexcept { return semiAxisY_; }
    [[nodiscard]] const ParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] CurveEvaluation evaluate(double t) const;
    [[nodiscard]] CurveEvaluation evaluateAtAngle(double t) const;

    [[nodiscard]] EllipticalCurve withId(CurveId id) const;

    friend bool operator==(const EllipticalCurve&, const EllipticalCurve&) = default;

private:
    CurveId id_;
    AxisPlacement3 placement_;
    double semiAxisX_;
    double semiAxisY_;
    ParameterDomain domain_;
};

}  // namespace morvi::geometry
