#pragma once

// How far a point lies from the surface of an on-surface relation, and the
// point's projection onto it.

#include "document/sketch/sketch_constraint.h"

namespace morvi::document {

// The central difference of the signed distance along the unit direction.
[[nodiscard]] double surfaceSlope(const RelationSurface& surface, const geometry::Point3& p,
                                  const geometry::Vector3& direction, double step);

// At most four Newton steps towards the surface along the distance's
// gradient. Throws "Geometry coordinates must be finite".
[[nodiscard]] geometry::Point3 projectOntoRelationSurface(const RelationSurface& surface, const geometry::Point3& p);

}  // namespace morvi::document
