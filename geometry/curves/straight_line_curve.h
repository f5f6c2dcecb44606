#pragma once

#include "geometry/curves/curve_evaluation.h"
#include "geometry/ids/stable_id.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

// origin + t direction; t is the signed arc length from the origin.
class StraightLineCurve {
public:
    StraightLineCurve(CurveId id, const Point3& origin, const Direction3& direction, const ParameterDomain& domain);

    [[nodiscard]] CurveId id() const noexcept { return id_; }
    [[nodiscard]] const Point3& origin() const noexcept { return origin_; }
    [[nodiscard]] const Direction3& direction() const noexcept { return direction_; }
    [[nodiscard]] const ParameterDomain& domain() const noexcept { return domain_; }

    [[nodiscard]] CurveEvaluation evaluate(double t) const;

    [[nodiscard]] StraightLineCurve withId(CurveId id) const;

    friend bool operator==(const StraightLineCurve&, const StraightLineCurve&) = default;

private:
    CurveId id_;
    Point3 origin_;
    Direction3 direction_;
    ParameterDomain domain_;
};

}  // namespace morvi::geometry
