#include "document/surface_operations/draft_neutral_plane.h"

#include <stdexcept>
#include <variant>

#include "document/bodies/brep_body_record.h"
#include "document/features/body_operation_features.h"
#include "document/state/document_state.h"
#include "document/surface_operations/datum_plane_placement.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"

namespace morvi::topology {
namespace {

[[noreturn]] void refuseNeutralFace() {
    throw std::invalid_argument("face_draft_neutral_face: the neutral face must be a planar face of the target body");
}

NeutralPlane datumNeutralPlane(const document::DocumentState& state, const document::EntityId& datum) {
    const geometry::AxisPlacement3 plane =
        document::datumPlanePlacement(state, datum, "face_draft_neutral_missing");
    return {plane.origin(), plane.axis().vector()};
}

NeutralPlane faceNeutralPlane(const document::EntityId& reference, const SolidUnionOperand& target,
                              const document::BrepBodyRecord& targetRecord) {
    const document::BrepBodyFaceEntry* entry = nullptr;
    for (const document::BrepBodyFaceEntry& face : targetRecord.faces) {
        if (face.documentFace.namespaceWord() == reference.namespaceWord() &&
            face.documentFace.value() == reference.value()) {
            entry = &face;
            break;
        }
    }
    if (entry == nullptr || !target.brep) refuseNeutralFace();
    const Face* face = target.brep->findFace(entry->brepFace);
    if (face == nullptr) refuseNeutralFace();
    const geometry::AnalyticSurface* surface = target.brep->findSurface(face->surface);
    const auto* plane = surface ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
    if (plane == nullptr) refuseNeutralFace();
    geometry::Vector3 normal = plane->placement().axis().vector();
    if (!face->sameSense) normal = -normal;
    // Points and vectors refuse coordinates that a placement made infinite.
    return {target.placement.applyToPoint(plane->placement().origin()), target.placement.applyToVector(normal)};
}

}  // namespace

NeutralPlane draftNeutralPlane(const document::DocumentState& state, const document::BodyOperationPlane& neutral,
                               const SolidUnionOperand& target, const document::BrepBodyRecord& targetRecord) {
    if (neutral.kind == document::BodyOperationPlane::Kind::datumPlane) return datumNeutralPlane(state, neutral.id);
    return faceNeutralPlane(neutral.id, target, targetRecord);
}

}  // namespace morvi::topology
