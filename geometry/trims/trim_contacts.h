#pragma once

// Small exact or tolerance-bounded facts about trim curves that the crossing
// roots and the ordered trim events need beside their certified search:
// end-point contacts, parameters near a point, straight and circular trims,
// projections onto a line, and coarse boxes.

#include <optional>
#include <vector>

#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_context.h"

namespace morvi::geometry {

// A contact of two trim curves: the parameter interval on each.
struct TrimContact {
    PatchInterval first;
    PatchInterval second;
};

struct EndpointContacts {
    TrimContext& context;
    std::vector<TrimContact> all;
    std::vector<TrimContact> located;  // found only by the proximity search
};

struct LineOrCircle {
    const ParameterLine* line = nullptr;
    const ParameterCircle* circle = nullptr;
    double lower = 0.0;
    double upper = 0.0;
    double radius = 0.0;
    double speed = 0.0;
    bool valid = false;
};

struct StraightTrimCurve {
    ParameterPoint2 origin{0.0, 0.0};
    ParameterVector2 direction;
    bool valid = false;
};

// Parameters [t, t] at which the curve passes within 0.001 tolerance of
// `point` (from kRevisionTrimParametersNearPoint on; empty before).
[[nodiscard]] std::vector<PatchInterval> trimParametersNearPoint(TrimContext& context, Curve& curve,
                                                                 const ParameterPoint2& point);

// Contacts of the ends of `a` with `b`, stored (on a, on b), or (on b, on a)
// when `swapped`.
void collectEndpointContacts(EndpointContacts& contacts, Curve& a, Curve& b, bool swapped);

[[nodiscard]] LineOrCircle lineOrCircle(const Curve& curve);
[[nodiscard]] StraightTrimCurve straightTrimCurve(const Curve& curve);

// Parameters strictly inside the interval at which the line or circle passes
// through `point`; sets `nearEnd` when one lies within tolerance x 256 /
// speed of an end.
[[nodiscard]] std::vector<double> lineOrCircleParameters(double tolerance, const LineOrCircle& curve,
                                                         const ParameterPoint2& point, bool& nearEnd);

// The parameter in [lo, hi] at which the projection of the curve onto the
// straight trim reaches `x`, by bisection; none unless x lies strictly
// between the end projections pa and pb.
[[nodiscard]] std::optional<double> projectionParameter(const ParametricCurve& curve, double lo, double hi,
                                                        const StraightTrimCurve& straight, double length, double pa,
                                                        double pb, double x);

// Widens `box` to cover the p-curve over [lo, hi] (splines: their whole
// control polygon).
void coarseTrimCurveBox(std::optional<TrimBox>& box, const ParametricCurve& curve, double lo, double hi);

}  // namespace morvi::geometry
