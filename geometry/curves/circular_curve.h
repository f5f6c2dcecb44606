#pragma once

#include "geometry/curves/curve_evaluation.h"
#include "geometry/ids/stable_id.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

// A circle about the placement's axis; the parameter is the angle.
class CircularCurve {
public:
    CircularCurve(CurveId id, const AxisPlacement3& placement, double radius, const ParameterDomain& domain);

    [[nodiscard]] CurveId id() const noexcept { return id_; }
    [[nodiscard]] const AxisPlacement3& placement() const noexcept { return placement_; }
    [[nodiscard]] double radius() const noexcept { return radius_; }
    [[nodiscard]] const ParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] CurveEvaluation evaluate(double t) const;
    [[nodiscard]] CurveEvaluation evaluateAtAngle(double t) const;

    [[nodiscard]] CircularCurve withId(CurveId id) const;

    friend bool operator==(const CircularCurve&, const CircularCurve&) = default;

private:
    CurveId id_;
    AxisPlacement3 placement_;
    double radius_;
    ParameterDomain domain_;
};

}  // namespace morvi::geometry
