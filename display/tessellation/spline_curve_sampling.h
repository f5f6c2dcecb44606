#pragma once
// Samples of a B-spline edge curve for display tessellation: cut first at
// knots where the tangent direction jumps, so that a corner always falls on
// a sample, then each piece subdivided until the curve between neighbouring
// samples stays within the chord tolerance and its tangent turns by no more
// than the normal angle.

#include <cstdint>
#include <vector>

#include "display/tessellation/edge_sample.h"

namespace morvi::geometry {
class BSplineCurve;
class RationalBSplineCurve;
struct CurveEvaluation;
}  // namespace morvi::geometry

namespace morvi::display {

struct TessellationTolerances;

// At most 2^20 + 1 samples; more throws "B-spline tessellation sample limit
// exceeded".
inline constexpr std::uint64_t kSplineCurveSampleLimit = 1'048'577;

// From the domain's start to its end, strictly in parameter order.
[[nodiscard]] std::vector<EdgeSample> sampleSplineCurve(const geometry::BSplineCurve& curve,
                                                        const TessellationTolerances& tolerances);
[[nodiscard]] std::vector<EdgeSample> sampleSplineCurve(const geometry::RationalBSplineCurve& curve,
                                                        const TessellationTolerances& tolerances);

// The recursive step over (a, b); s0 and s1 carry the end points and the
// derivatives taken just inside the span. Appends b's sample and any
// samples before it.
void subdivideSplineSpan(const geometry::BSplineCurve& curve, double a, double b, const geometry::CurveEvaluation& s0,
                         const geometry::CurveEvaluation& s1, const TessellationTolerances& tolerances, int depth,
                         std::vector<EdgeSample>& samples);
void subdivideSplineSpan(const geometry::RationalBSplineCurve& curve, double a, double b,
                         const geometry::CurveEvaluation& s0, const geometry::CurveEvaluation& s1,
                         const TessellationTolerances& tolerances, int depth, std::vector<EdgeSample>& samples);

}  // namespace morvi::display
