#pragma once

// Draft tilts faces about a neutral plane: a datum plane, or a planar face of
// the drafted body itself.

#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::document {
class DocumentState;
struct BodyOperationPlane;
struct BrepBodyRecord;
}  // namespace morvi::document

namespace morvi::topology {

// In world (placed) coordinates; the normal has unit length.
struct NeutralPlane {
    geometry::Point3 point;
    geometry::Vector3 normal;
};

// A face reference must be a published face of `targetRecord` lying on a
// plane of the target's B-rep; its normal points out of the material. Throws
// std::invalid_argument "face_draft_neutral_missing: ..." or
// "face_draft_neutral_face: ...".
[[nodiscard]] NeutralPlane draftNeutralPlane(const document::DocumentState& state,
                                             const document::BodyOperationPlane& neutral,
                                             const SolidUnionOperand& target,
                                             const document::BrepBodyRecord& targetRecord);

}  // namespace morvi::topology
