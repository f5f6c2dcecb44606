#pragma once

// A p-curve occurrence prepared once for the many certified questions the
// trim algorithms ask of it: its knot spans, per-span control boxes, the
// native (u, v, w) lift of spline p-curves and a ring of recent enclosures.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/interval/patch_interval.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

// Certified enclosure of a p-curve piece: its u and v, and du/dt and dv/dt
// (zero when only positions were asked for).
struct TrimCurveEnclosure {
    PatchInterval u;
    PatchInterval v;
    PatchInterval du;
    PatchInterval dv;
};

// A (u, v) box: u lower, u upper, v lower, v upper.
struct TrimBox {
    double uLower = 0.0;
    double uUpper = 0.0;
    double vLower = 0.0;
    double vUpper = 0.0;
};

enum class EnclosureMode : int { positions = 0, positionsAndDerivatives = 1 };

class Curve {
public:
    struct RingEntry {
        PatchInterval key{0.0, 1.0};
        TrimCurveEnclosure enclosure{};
        bool valid = false;
    };
    static constexpr std::size_t ringSize = 16;

    // Keeps the address of `curve`, which must outlive the prepared curve.
    // Throws Error "trim_invalid" for an interval that is not finite,
    // not increasing or outside the p-curve's domain, and "trim_budget"
    // for a spline too large to lift.
    Curve(const ParametricCurve& curve, double lower, double upper);

    [[nodiscard]] const ParametricCurve& curve() const noexcept { return *curve_; }
    [[nodiscard]] const std::optional<AnalyticSurface>& lifted() const noexcept { return lifted_; }
    [[nodiscard]] const std::vector<PatchInterval>& spans() const noexcept { return spans_; }
    [[nodiscard]] const std::vector<TrimBox>& spanBoxes() const noexcept { return spanBoxes_; }
    [[nodiscard]] const std::vector<ParameterPoint2>& controls() const noexcept { return controls_; }
    [[nodiscard]] const std::vector<std::pair<std::uint64_t, std::uint64_t>>& controlRanges() const noexcept {
        return controlRanges_;
    }
    [[nodiscard]] double lower() const noexcept { return spans_.front().lo; }
    [[nodiscard]] double upper() const noexcept { return spans_.back().hi; }
    [[nodiscard]] std::int32_t ringCount() const noexcept { return ringCount_; }
    [[nodiscard]] const std::array<RingEntry, ringSize>& ring() const noexcept { return ring_; }

    // Enclosure with derivatives, served from the ring on lifted curves; the
    // whole range's is also kept apart.
    TrimCurveEnclosure cachedEnclosure(double a, double b);
    // Enclosure without the ring; Error "trim_invalid" when [a, b] meets no span.
    [[nodiscard]] TrimCurveEnclosure enclosure(double a, double b, EnclosureMode mode) const;

    // Half-open index range of the spans meeting [a, b] (touching counts).
    [[nodiscard]] std::pair<std::size_t, std::size_t> spanRange(double a, double b) const;
    // Hull of the per-span boxes of the spans meeting [a, b]; none on an
    // unlifted curve or for an empty range.
    [[nodiscard]] std::optional<TrimCurveEnclosure> spanBoxHull(double a, double b) const;
    // An exact point where one exists, else the midpoint of a certified box.
    // The last few answers are kept: loop walks ask for the same ends again.
    ParameterPoint2 pointAt(double t);
    // Parameters at which the curve passes exactly through `p`.
    [[nodiscard]] std::vector<PatchInterval> exactParameters(const ParameterPoint2& p) const;

    // The answer of an earlier search for the parameters at which the curve
    // passes within `reach` of `point`, with the work units it charged;
    // searches on the same loops are repeated for every question.
    struct NearAnswer {
        std::uint64_t pointU = 0;
        std::uint64_t pointV = 0;
        std::uint64_t reach = 0;
        std::uint32_t revision = 0;
        std::uint64_t charges = 0;
        std::vector<PatchInterval> parameters;
    };
    [[nodiscard]] const NearAnswer* knownNearParameters(const ParameterPoint2& point, double reach,
                                                        std::uint32_t revision) const;
    void rememberNearParameters(const ParameterPoint2& point, double reach, std::uint32_t revision,
                                std::uint64_t charges, std::vector<PatchInterval> parameters);

    // Quick tests that a spline piece over [a, b] keeps away from a line
    // segment or a circle; false only means "not proven".
    [[nodiscard]] bool clearOfLine(double a, double b, const Curve& line, double lineLower, double lineUpper,
                                   double tolerance) const;
    [[nodiscard]] bool clearOfCircle(double a, double b, const Curve& circle, double tolerance) const;

private:
    const ParametricCurve* curve_;
    std::optional<AnalyticSurface> lifted_;
    std::vector<PatchInterval> spans_;
    std::vector<TrimBox> spanBoxes_;
    std::vector<ParameterPoint2> controls_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> controlRanges_;
    std::array<RingEntry, ringSize> ring_{};
    std::int32_t ringCount_ = 0;

    struct PointEntry {
        std::uint64_t parameterBits = 0;
        ParameterPoint2 point{0.0, 0.0};
        bool valid = false;
    };
    [[nodiscard]] ParameterPoint2 computedPointAt(double t);
    std::array<PointEntry, 4> points_{};
    std::uint32_t pointCount_ = 0;

    // The enclosure over the whole range, kept beside the ring, which other
    // pieces keep turning over; it was computed under the revision it names.
    [[nodiscard]] TrimCurveEnclosure wholeEnclosure();
    std::optional<TrimCurveEnclosure> whole_;
    std::uint32_t wholeRevision_ = 0;

    std::array<NearAnswer, 2> near_{};
    std::uint32_t nearCount_ = 0;
};

// The (u, v, w) lift of a B-spline or rational B-spline p-curve: the curve is
// its section w = 0. Error "trim_budget" above 100000 control points or
// 20001 distinct knot values.
[[nodiscard]] AnalyticSurface liftTrimCurve(const ParametricCurve& curve);

// Enclosure of centre + cos t xAxis + sin t yAxis over t in [a, b].
[[nodiscard]] TrimCurveEnclosure conicTrimEnclosure(const ParameterPoint2& centre, const ParameterVector2& xAxis,
                                                    const ParameterVector2& yAxis, double a, double b);

// The point of `curve` at t when it is known without rounding.
[[nodiscard]] std::optional<ParameterPoint2> exactTrimPoint(const ParametricCurve& curve, double t);
// The control point a spline p-curve passes through at the knot t.
[[nodiscard]] std::optional<ParameterPoint2> knotInterpolatedPoint(double t, const ParametricCurve& curve);

// u and v intervals containing the p-curve over `range`.
[[nodiscard]] SurfaceParameterDomain parameterBounds(const ParametricCurve& curve, const ParameterDomain& range);

// True when `point` is certainly farther than `tolerance` from the box along
// u or along v.
[[nodiscard]] bool farFromTrimBox(const PatchInterval& u, const PatchInterval& v, const ParameterPoint2& point,
                                  double tolerance);

// a + b c when it is computed without any rounding.
[[nodiscard]] std::optional<double> exactProductSum(double a, double b, double c);

// (a + b) / 2 without overflow.
[[nodiscard]] double trimMidpoint(double a, double b) noexcept;
[[nodiscard]] inline double trimMidpoint(const PatchInterval& x) noexcept { return trimMidpoint(x.lo, x.hi); }

}  // namespace morvi::geometry
