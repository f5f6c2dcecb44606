#pragma once

// Certificates that the footprint of a planar contact (the smaller of two
// coplanar faces) lies inside the container face, by circles, convex
// polygons with outward arcs, or a rectangle inside a polygon, holes
// included; and the boundary helpers the contact steps share. A refusal is a
// plain false.

#include <optional>
#include <set>

#include "geometry/curves/circular_curve.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class PlanarSurface;
}

namespace morvi::topology {
class Brep;
struct Face;
struct FaceBound;
}  // namespace morvi::topology

namespace morvi::topology::planar_contact_detail {

class Bounds;

// The face's first outer bound, or null. Charges nothing.
[[nodiscard]] const FaceBound* outerBound(Bounds& bounds, const Brep& brep, const Face& face);

// The circle the bound's loop forms when it is one full turn of circles (or
// trimmed circles) about `direction`; 1 unit per edge use.
[[nodiscard]] std::optional<geometry::CircularCurve> circularBound(Bounds& bounds, const Brep& brep,
                                                                   const FaceBound& bound,
                                                                   const geometry::Vector3& direction);

// The full circle of the only hole of a face with exactly two bounds.
[[nodiscard]] std::optional<geometry::CircularCurve> circularHole(Bounds& bounds, const Brep& brep, const Face& face,
                                                                  const geometry::Vector3& direction);

// The container's outer bound is a full circle that holds the footprint's
// outer bound with the contact margin to spare.
[[nodiscard]] bool circleContainsBound(Bounds& bounds, const Brep& brep, const FaceBound& containerOuter,
                                       const FaceBound& footprintOuter, const geometry::Vector3& direction,
                                       const geometry::PlanarSurface* containerPlane);

// The footprint face lies inside the container face (same plane; the
// container's plane gives the frame). A footprint with holes is taken only
// with `allowCircularHole` and one full-circle hole, or when every hole is
// among `knownHoles` matched by the caller; a container hole must lie apart
// from the footprint or inside its circular hole.
[[nodiscard]] bool footprintContained(Bounds& bounds, const Brep& brep, const Face& container, const Face& footprint,
                                      const geometry::Vector3& normal, bool allowCircularHole,
                                      const std::set<FaceBoundId>* knownHoles);

}  // namespace morvi::topology::planar_contact_detail
