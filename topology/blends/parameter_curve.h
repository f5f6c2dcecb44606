#pragma once

// The p-curve of an edge on a face: an exact parameter line where the edge
// runs straight in the surface's parameters, else a chain of cubic Hermite
// pieces whose image stays within a quarter of the tolerance of the edge;
// and the check that a given p-curve follows its edge.

#include <optional>

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class ParameterLine;
class ParametricCurve;
struct ParameterPoint2;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

// `near` lies close to the image of the curve's start; periodic parameters
// continue from it. `allowFallback` lets a fit that fails at 512 pieces try
// adaptive halving; `checkSpans` tests a straight answer on every knot span
// of a spline edge. Empty on a plane and when no p-curve within the
// tolerance was found.
[[nodiscard]] std::optional<geometry::ParametricCurve> parameterCurveOn(const geometry::AnalyticSurface* surface,
                                                                        const geometry::AnalyticCurve& curve,
                                                                        const geometry::ParameterPoint2& near,
                                                                        double tolerance, bool allowFallback,
                                                                        bool checkSpans);

// The parameter line through the images of nine equally spaced curve
// points when they lie on one within 1e-9, with its slopes as measured;
// parameterCurveOn snaps them. None on a plane or off the line.
[[nodiscard]] std::optional<geometry::ParameterLine> measuredParameterLine(const geometry::AnalyticSurface* surface,
                                                                         const geometry::AnalyticCurve& curve,
                                                                         const geometry::ParameterPoint2& near);

// Equal pieces, 4 to 512, then (when allowed) adaptive halving.
[[nodiscard]] std::optional<geometry::ParametricCurve> fitParameterCurve(const geometry::AnalyticSurface* surface,
                                                                         const geometry::AnalyticCurve& curve,
                                                                         const geometry::ParameterPoint2& near,
                                                                         double tolerance, bool allowFallback);

// Pieces that start at the knots of a B-spline edge; empty for other kinds.
[[nodiscard]] std::optional<geometry::ParametricCurve> fitParameterCurveBySpans(
    const geometry::AnalyticSurface* surface, const geometry::AnalyticCurve& curve,
    const geometry::ParameterPoint2& near, double tolerance);

// Whether the p-curve, mapped onto the surface, stays within the tolerance
// of the curve and runs its way within the edge's angular allowance.
[[nodiscard]] bool parameterCurveFollows(const geometry::AnalyticSurface* surface,
                                         const geometry::ParametricCurve& pcurve,
                                         const geometry::AnalyticCurve& curve, double tolerance,
                                         double angleTolerance);

}  // namespace morvi::topology::edge_blend_detail
