#include "document/holes/hole_face_owner.h"

#include <variant>

#include "document/bodies/brep_body_record.h"
#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "geometry/primitives/transform3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/planar_surface.h"
#include "topology/brep/brep.h"

namespace morvi::document {

std::optional<FaceOwner> findFaceOwner(const DocumentState& state, const FaceId& face) {
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyFaceEntry& entry : body.faces) {
            if (entry.documentFace != face) continue;
            for (const FeatureRecord& feature : state.features) {
                if (feature.id() != body.producer) continue;
                const BodyFeature* carrier = asBodyFeature(&feature);
                if (carrier != nullptr && carrier->brep) return FaceOwner{&body, &feature, entry.brepFace};
            }
        }
    }
    return std::nullopt;
}

std::optional<BodyId> faceBody(const DocumentState& state, const FaceId& face) {
    const std::optional<FaceOwner> owner = findFaceOwner(state, face);
    if (!owner) return std::nullopt;
    return owner->body->id;
}

PlanarBrepFace findPlanarBrepFace(const topology::Brep& brep, const topology::FaceId& face) {
    const topology::Face* record = brep.findFace(face);
    if (record == nullptr) return {};
    const geometry::AnalyticSurface* surface = brep.findSurface(record->surface);
    if (surface == nullptr) return {};
    const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value());
    if (plane == nullptr) return {};
    return {record, plane};
}

geometry::Transform3 ownerPlacement(const FaceOwner& owner) {
    return asBodyFeature(owner.producer)->placement * owner.body->placement;
}

}  // namespace morvi::document
