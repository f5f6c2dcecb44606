#pragma once

// The faces of the result found plane by plane: each candidate plane is
// covered by a rectangle, cut into convex cells by every splitting plane, and
// the cells on an operand face with result material on exactly one side are
// kept, oriented out of the material.

#include <vector>

#include "topology/boolean/polyhedral/planar_operand_extraction.h"
#include "topology/boolean/polyhedral/point_membership.h"

namespace morvi::topology::polyhedral {

// The part of the polygon on the kept side of the plane, within the engine
// tolerance: points in the tolerance band belong to both sides.
[[nodiscard]] std::vector<geometry::Point3> clipPolygonToPlane(const std::vector<geometry::Point3>& polygon,
                                                               const PlaneEquation& plane, bool keepPositive,
                                                               PlanarUnionContext& context);

// Appends the boundary cells of every candidate plane, in the sorted order of
// the face-plane list, to `cells`.
void collectBoundaryCells(const PlaneLists& planes, const std::vector<std::vector<PlanarFace>>& faces,
                          BooleanMembership& membership, PlanarUnionContext& context, std::vector<BoundaryCell>& cells);

}  // namespace morvi::topology::polyhedral
