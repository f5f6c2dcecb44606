#pragma once

// Fixed relations: the positions of what a fixed relation pins, and the
// residuals that hold them at the anchors stored when it was made.

#include <vector>

#include "document/sketch/sketch_constraint.h"
#include "document/sketch/sketch_entity_lookup.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;

// The current positions of what the member pins: one point for a point
// member; for a whole entity a line's ends, a circle's centre and the points
// at (r, 0) and (0, r) from it, a point, an arc's centre and its start, middle
// and end points, an ellipse's centre and the ends of its major and minor
// half axes, a spline's control points. Planar sketches give z = 0; a 3-D
// sketch maps through each entity's placement. Throws "Fixed entity is
// missing", "Fixed point is unavailable", "Parameter-space point must be
// finite" or "Geometry coordinates must be finite".
[[nodiscard]] std::vector<geometry::Point3> fixedEntityPositions(const SketchFeature& sketch,
                                                                 const SketchSelectionReference& member);
[[nodiscard]] std::vector<geometry::Point3> fixedEntityPositions(const SketchFeature& sketch,
                                                                 const SketchSelectionReference& member,
                                                                 const SketchEntityLookup& lookup);

// Appends the residuals that hold a fixed relation at its anchors, lengths
// divided by the scale: two per position in a planar sketch, three in a 3-D
// one; a whole line only across its anchored line. Throws "Invalid fixed
// constraint arity", "Invalid fixed anchors", "Invalid fixed line support",
// "Vector divisor must be finite and non-zero" or "Geometry coordinates must
// be finite".
void fixedConstraintAnchors(const SketchFeature& sketch, const SketchConstraint& relation, double scale,
                            std::vector<double>& residuals);
void fixedConstraintAnchors(const SketchFeature& sketch, const SketchConstraint& relation, double scale,
                            std::vector<double>& residuals, const SketchEntityLookup& lookup);

}  // namespace morvi::document
