#pragma once

// A fixed relation pins one entity, or one point of it, to where it was
// when it was fixed: the positions it holds, and the residuals that keep
// them at their anchors.

#include <vector>

#include "document/sketch/sketch_constraint.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;

// A point member's one point; for a whole entity: a line's ends, a circle's
// centre and the ends of two radii, an arc's centre with its start, mid and
// end points, an ellipse's centre and axis ends, a spline's control points.
// In the sketch's coordinates (z = 0 in a planar sketch). Throws "Fixed
// entity is missing", "Fixed point is unavailable", "Parameter-space point
// must be finite" or "Geometry coordinates must be finite".
[[nodiscard]] std::vector<geometry::Point3> fixedEntityPositions(const SketchFeature& sketch,
                                                                 const SketchSelectionReference& member);

// Appends, scaled by 1/s, each held position's offset from its anchor (two
// components a point in a planar sketch, three in a 3-D one); a whole line
// only its offset across its anchored line. Throws "Invalid fixed constraint
// arity", "Invalid fixed anchors", "Invalid fixed line support", "Vector
// divisor must be finite and non-zero" or "Geometry coordinates must be
// finite".
void fixedConstraintAnchors(const SketchFeature& sketch, const SketchConstraint& relation, double scale,
                            std::vector<double>& residuals);

}  // namespace morvi::document
