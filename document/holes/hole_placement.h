#pragma once

// The resolved placement of a Hole: its placement sketch's points as world
// positions on a planar face of its single target solid, checked at every
// regeneration.

#include <cstddef>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::document {

class DocumentState;
class SketchFeature;

struct HolePlacement {
    std::vector<SketchEntityId> points;                 // sketch order
    std::vector<geometry::Point3> positions;            // world, same order
    geometry::Direction3 outwardNormal{0.0, 0.0, 1.0};  // world; holes are drilled against it
    topology::SolidUnionOperand target;                 // shares the producer's B-rep
};

// The target as the feature at `featureIndex` sees it (only earlier features
// count). The checks run in order and the first that fails throws its coded
// failure: "hole_sketch_not_on_face", "hole_target_not_solid",
// "hole_face_not_planar", "hole_no_points", "hole_point_off_face" (numbered
// from 1 over the placement points); a point no winding ray can decide
// throws "trim_point_ambiguous". Where the face's trims cannot be prepared a
// point is still placed unless it lies more than ten tolerances outside the
// face's sampled edges.
[[nodiscard]] HolePlacement resolveHolePlacement(const DocumentState& state, const SketchFeature& sketch,
                                                 const BodyId& target, std::size_t featureIndex);

}  // namespace morvi::document
