#pragma once

#include <cstdint>
#include <variant>

#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parameter_circle.h"
#include "geometry/pcurves/parameter_ellipse.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/pcurves/parameter_rational_bspline_curve.h"

namespace morvi::geometry {

using ParametricCurveVariant = std::variant<ParameterLine, ParameterBSplineCurve, ParameterRationalBSplineCurve,
                                            ParameterCircle, ParameterEllipse>;

// The closed family of p-curves; the variant order is the kind number.
class ParametricCurve {
public:
    template <class Kind>
    requires std::is_constructible_v<ParametricCurveVariant, Kind&&> ParametricCurve(Kind&& curve)
        : value_(std::forward<Kind>(curve)) {}  // NOLINT: every kind is a p-curve

    // Out of line, so that the variant's copies, moves and destruction are
    // generated once rather than in every source that holds or copies one.
    ParametricCurve(const ParametricCurve& other);
    ParametricCurve(ParametricCurve&& other) noexcept;
    ParametricCurve& operator=(const ParametricCurve& other);
    ParametricCurve& operator=(ParametricCurve&& other) noexcept;
    ~ParametricCurve();

    [[nodiscard]] const ParametricCurveVariant& value() const noexcept { return value_; }
    [[nodiscard]] std::size_t kind() const noexcept { return value_.index(); }

    [[nodiscard]] ParameterCurveEvaluation evaluate(double t) const;
    // The point part of `evaluate`.
    [[nodiscard]] ParameterPoint2 pointAt(double t) const;
    [[nodiscard]] ParameterDomain domain() const;

    // Every u replaced by c - u; built through the kind's constructor.
    [[nodiscard]] ParametricCurve mirroredU(double c) const;
    // u and v exchanged.
    [[nodiscard]] ParametricCurve transposed() const;

    friend bool operator==(const ParametricCurve& a, const ParametricCurve& b);

private:
    ParametricCurveVariant value_;
};

}  // namespace morvi::geometry
