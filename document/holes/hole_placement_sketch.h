#pragma once

// The placement sketch of a Hole placed by picks: one fixed point per picked
// position, on the picked planar face, reusing the point identities of the
// sketch it replaces so that references to its points survive an edit.

#include <vector>

namespace morvi::geometry {
class IdentifierGenerator;
}

namespace morvi::document {

class DocumentState;
class SketchFeature;
struct HoleFacePick;
struct SketchPointEntity;

// Throws "hole_sketch_not_on_face: ...", "hole_face_not_planar: ...",
// "hole_no_points: ..." and "hole_point_off_face: Position n ..." as coded
// failures; what the support placement, the generator ("ID sequence
// exhausted") and the value types throw passes through. Identities are drawn
// in the order sketch, sketch identity (new sketches only), new points,
// relations.
[[nodiscard]] SketchFeature buildHolePlacementSketch(const DocumentState& state, const HoleFacePick& pick,
                                                     const SketchFeature* existing,
                                                     geometry::IdentifierGenerator& identifiers);

// The sketch's points that are not construction, in entity order.
[[nodiscard]] std::vector<const SketchPointEntity*> placementPoints(const SketchFeature& sketch);

}  // namespace morvi::document
