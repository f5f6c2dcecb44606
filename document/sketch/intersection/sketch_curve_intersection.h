#pragma once

// Where two planar sketch curves cross: the one intersection service of
// sketches (trim and extend, trim by stroke, sketch regions and the crossing
// check of offset profile loops all use it). Lines, circles, arcs and
// line-ellipse pairs have closed forms; a line against a spline goes span by
// span; every other curved pair goes through subdivision. Only transversal
// crossings count: tangent contact and overlapping stretches give nothing.
//
// Work is bounded by a caller-owned counter passed by pointer (null: a fresh
// counter of kDefaultIntersectionBudget for the one call); an exhausted
// counter fails with "intersection_resource_limit". Failures are
// std::invalid_argument whose text is a code.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

struct SketchCurveIntersection {
    double firstParameter = 0.0;   // on the first curve, in its own parameter
    double secondParameter = 0.0;  // on the second curve
    geometry::ParameterPoint2 point{0.0, 0.0};
};

// Every crossing, sorted by first parameter, then second. Unbound, a line
// counts as its infinite line, an arc as its whole circle (searched one turn
// from its start in the sweep's direction) and an elliptical arc as its whole
// ellipse; splines are always searched within their domains. Throws
// "invalid_intersection_tolerance" for a tolerance that is not a positive
// finite number.
[[nodiscard]] std::vector<SketchCurveIntersection> intersectSketchCurves(const SketchEntity& firstCurve,
                                                                         const SketchEntity& secondCurve,
                                                                         double tolerance, bool boundFirst,
                                                                         bool boundSecond, std::uint64_t* budget);

// The parameter of a point lying on a line, circle, arc or ellipse within the
// tolerance (and, bounded, within the curve's extent give or take the
// tolerance); empty otherwise. Throws "unsupported_intersection_geometry"
// for a point entity, a spline or an empty entity.
[[nodiscard]] std::optional<double> sketchCurveParameter(const SketchEntity& curve,
                                                         const geometry::ParameterPoint2& point, double tolerance,
                                                         bool bounded);

// The candidate crossing points of two curves with closed forms (lines,
// circles and arcs among themselves, a line with an ellipse or a spline);
// any other pair gives none.
[[nodiscard]] std::vector<geometry::ParameterPoint2> closedFormIntersections(const SketchEntity& firstCurve,
                                                                             const SketchEntity& secondCurve,
                                                                             double tolerance, bool boundFirst,
                                                                             bool boundSecond);

}  // namespace morvi::document
