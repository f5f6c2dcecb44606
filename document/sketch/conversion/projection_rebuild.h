#pragma once

// The orthogonal projection of a source that does not lie in the sketch
// plane, rebuilt as one sketch entity by recognising the projected shape: a
// point, a line, a circle or arc, an ellipse, or a spline.

#include <cstdint>
#include <vector>

#include "document/sketch/conversion/edge_projection.h"

namespace morvi::document {

// The entity the projection becomes (null identity, construction off).
// Throws "unsupported_conversion_curve" and "Parameter-space point must be
// finite".
[[nodiscard]] SketchEntity approximateProjection(const Projection& projection, double tolerance);

[[nodiscard]] SketchEntity projectedConicEntity(const Projection& projection, double tolerance);
[[nodiscard]] SketchEntity projectedSplineEntity(const Projection& projection, double tolerance);

// A line along the unit direction d through b from lo to hi when the
// projection folds back over itself, otherwise from the projected start to
// the projected end; a point when it is no longer than the tolerance.
[[nodiscard]] SketchEntity projectedSegmentEntity(const geometry::ParameterPoint2& base,
                                                  const geometry::ParameterVector2& direction, double lowest,
                                                  double highest, const geometry::ParameterPoint2& projectedStart,
                                                  const geometry::ParameterPoint2& projectedEnd, bool foldsBack,
                                                  double tolerance);

// De Boor's algorithm on 2-D control points.
[[nodiscard]] geometry::ParameterPoint2 evaluatePlanarSpline(std::uint32_t degree, const std::vector<double>& knots,
                                                             const std::vector<geometry::ParameterPoint2>& controls,
                                                             double parameter);

}  // namespace morvi::document
