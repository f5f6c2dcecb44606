#pragma once

// A group of joined regions of a planar sketch as one planar face in the
// sketch plane: its bounds follow the group's outer loop and holes, its
// edges lie on the sketch's own curves, and sketch points the boundary meets
// more than once are shared vertices.

#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class Transform3;
struct ParameterPoint2;
}  // namespace morvi::geometry

namespace morvi::topology {
class BrepBuilder;
}  // namespace morvi::topology

namespace morvi::document {

class SketchFeature;
struct SketchRegionResult;
struct SketchRegionGroup;

// The model point of a sketch point on the plane whose axes `frame` holds.
[[nodiscard]] geometry::Point3 sketchPlanePoint(const geometry::Transform3& frame,
                                                const geometry::ParameterPoint2& point);

// Adds vertices, curves, edges, the loops, their bounds, the plane and the
// face. Throws "fill_loop_invalid: ..." (before adding anything) when the
// boundary passes one sketch point twice, and the builder's failures.
[[nodiscard]] topology::FaceId addPlanarRegionFace(topology::BrepBuilder& builder, const SketchFeature& sketch,
                                                   const SketchRegionResult& regions, const SketchRegionGroup& group);

}  // namespace morvi::document
