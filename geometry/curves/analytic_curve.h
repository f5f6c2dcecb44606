#pragma once

#include <cstdint>
#include <variant>

#include "geometry/curves/rational_bspline_curve.h"
#include "geometry/curves/trimmed_curve.h"

namespace morvi::geometry {

// The variant order is the kind value.
enum class CurveKind : std::uint8_t {
    straightLine = 0,
    circular = 1,
    elliptical = 2,
    bspline = 3,
    rationalBSpline = 4,
    trimmed = 5,
};

using AnalyticCurveVariant =
    std::variant<StraightLineCurve, CircularCurve, EllipticalCurve, BSplineCurve, RationalBSplineCurve, TrimmedCurve>;

// The closed family of 3-D curves; code visits `value()`.
class AnalyticCurve {
public:
    template <class Kind>
    requires std::is_constructible_v<AnalyticCurveVariant, Kind&&> AnalyticCurve(Kind&& curve)
        : value_(std::forward<Kind>(curve)) {}  // NOLINT: every kind is a curve

    // Out of line, so that the variant's copies, moves and destruction are
    // generated once rather than in every source that holds or copies one.
    AnalyticCurve(const AnalyticCurve& other);
    AnalyticCurve(AnalyticCurve&& other) noexcept;
    AnalyticCurve& operator=(const AnalyticCurve& other);
    AnalyticCurve& operator=(AnalyticCurve&& other) noexcept;
    ~AnalyticCurve();

    [[nodiscard]] const AnalyticCurveVariant& value() const noexcept { return value_; }

    [[nodiscard]] CurveId id() const;
    [[nodiscard]] CurveKind kind() const;
    [[nodiscard]] ParameterDomain domain() const;
    [[nodiscard]] CurveEvaluation evaluate(double t) const;
    [[nodiscard]] Point3 pointAt(double t) const;

    friend bool operator==(const AnalyticCurve& a, const AnalyticCurve& b);

private:
    AnalyticCurveVariant value_;
};

}  // namespace morvi::geometry
