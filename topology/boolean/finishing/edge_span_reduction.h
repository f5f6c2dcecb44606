#pragma once

// Dropping the spans a cubic spline edge of a Boolean result does not need:
// runs of neighbouring Bézier spans become one cubic span wherever the new
// curve provably stays within a fortieth of the linear tolerance of the old
// one, in space and through every p-curve on its surface, with tangents that
// still agree. The edge's curve and p-curves are replaced in place; every
// identity, the topology and the provenance stay.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

// A cubic in piecewise Bézier form: K strictly increasing knots and 3K - 2
// control points, span i running over knots i..i+1 with points 3i..3i+3.
struct BezierChain3 {
    std::vector<double> knots;
    std::vector<geometry::Point3> controls;
};

struct BezierChain2 {
    std::vector<double> knots;
    std::vector<geometry::ParameterPoint2> controls;
};

// The chain of a degree-3, open B-spline with end multiplicities 4 and
// interior multiplicities 3; empty for any other curve.
[[nodiscard]] std::optional<BezierChain3> bezierChain3(const geometry::BSplineCurve& curve);
[[nodiscard]] std::optional<BezierChain2> bezierChain2(const geometry::ParameterBSplineCurve& curve);

// {4, 3, ..., 3, 4} for K knots.
[[nodiscard]] std::vector<std::uint32_t> bezierMultiplicities(std::size_t knotCount);

// The single cubic over knots a..b (a < b) with the chain's end points and
// end derivatives.
[[nodiscard]] std::array<geometry::Point3, 4> mergedBezierSpan3(const BezierChain3& chain, std::size_t a,
                                                                std::size_t b);
[[nodiscard]] std::array<geometry::ParameterPoint2, 4> mergedBezierSpan2(const BezierChain2& chain, std::size_t a,
                                                                         std::size_t b);

// Per axis, the largest control-point difference between the merged span
// restricted to each old span and that span: a bound of the curves' gap.
[[nodiscard]] std::array<double, 3> bezierSpanDeviation3(const BezierChain3& chain, std::size_t a, std::size_t b,
                                                         const std::array<geometry::Point3, 4>& merged);
[[nodiscard]] std::array<double, 2> bezierSpanDeviation2(const BezierChain2& chain, std::size_t a, std::size_t b,
                                                         const std::array<geometry::ParameterPoint2, 4>& merged);

// Certified upper bounds of |dS/du| and |dS/dv| over the parameter box
// {uMin, uMax, vMin, vMax}; empty for surfaces of revolution, boxes outside
// the domain or more than 20000 cells.
[[nodiscard]] std::optional<std::pair<double, double>> surfaceDerivativeBounds(const geometry::AnalyticSurface& surface,
                                                                               const std::array<double, 4>& box);

// The edge's new knots and control points, and its p-curves', when at least
// half of its spans can go.
struct EdgeSpanReduction {
    std::vector<double> knots;
    std::vector<geometry::Point3> controls;
    std::vector<std::vector<geometry::ParameterPoint2>> pcurveControls;
};

// Empty when the edge does not qualify. A cancel callback that answers true
// ends the whole pass (it is not a standard exception).
[[nodiscard]] std::optional<EdgeSpanReduction> edgeSpanReduction(const Brep& brep, const geometry::AnalyticCurve& curve,
                                                                 const std::vector<std::uint64_t>& pcurveIndices,
                                                                 double linearTolerance, double angularTolerance,
                                                                 const std::function<bool()>& cancel);

// The pass: all candidates at once, else one at a time, keeping those that
// validate. Returns the cancelled result when the callback answers true;
// any other trouble leaves the input unchanged. The limits are not read.
[[nodiscard]] SolidUnionResult reduceEdgeSpans(SolidUnionResult result, BrepValidationPolicy policy,
                                               SolidUnionLimits limits, std::function<bool()> cancel);

}  // namespace morvi::topology
