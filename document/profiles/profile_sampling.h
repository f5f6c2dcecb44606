#pragma once

// Adaptive polylines of sketch curves within a chord bound, from a bound on
// each curve's second derivative.

#include <cstdint>
#include <vector>

#include "document/sketch/sketch_entity.h"

namespace morvi::document {

// The largest second derivative with respect to the curve parameter: the
// radius of a circle or arc, the major radius of an ellipse, the spline
// bound below; 0 for lines and points.
[[nodiscard]] double curveSecondDerivativeBound(const SketchEntity& entity);

// The largest length of the spline's second-derivative control points (0 when
// the degree runs out first). Throws "Parameter-space point must be finite"
// for a non-finite derivative control point.
[[nodiscard]] double splineSecondDerivativeBound(const SketchSplineEntity& spline);

// Appends the polyline of the entity from parameter a to b, starting at `pa`
// (already in the polyline) and ending at `pb`: the interval is bisected
// while M (b - a)^2 / 8 exceeds the chord bound, at most 16 levels deep. False
// when that depth is not enough or the polyline would hold more than
// `pointBudget` points.
[[nodiscard]] bool sampleProfileCurve(const SketchEntity& entity, double a, double b,
                                      const geometry::ParameterPoint2& pa, const geometry::ParameterPoint2& pb,
                                      double chordBound, double secondDerivativeBound, int depth,
                                      std::vector<geometry::ParameterPoint2>& polyline, std::uint64_t pointBudget);

}  // namespace morvi::document
