#pragma once

#include <variant>

#include "geometry/curves/bspline_curve.h"
#include "geometry/curves/circular_curve.h"
#include "geometry/curves/elliptical_curve.h"
#include "geometry/curves/straight_line_curve.h"

namespace morvi::geometry {

// A rational curve or another trimmed curve cannot be a basis.
using TrimmedCurveBasis = std::variant<StraightLineCurve, CircularCurve, EllipticalCurve, BSplineCurve>;

// A piece of a basis curve, owned by value, possibly read backwards.
class TrimmedCurve {
public:
    TrimmedCurve(CurveId id, TrimmedCurveBasis basis, const ParameterDomain& trim, bool sameSense);

    [[nodiscard]] CurveId id() const noexcept { return id_; }
    [[nodiscard]] const TrimmedCurveBasis& basis() const noexcept { return basis_; }
    [[nodiscard]] const ParameterDomain& trim() const noexcept { return trim_; }
    [[nodiscard]] bool sameSense() const noexcept { return sameSense_; }

    [[nodiscard]] CurveEvaluation evaluate(double t) const;

    friend bool operator==(const TrimmedCurve&, const TrimmedCurve&) = default;

private:
    CurveId id_;
    TrimmedCurveBasis basis_;
    ParameterDomain trim_;
    bool sameSense_;
};

}  // namespace morvi::geometry
