#include "document/holes/hole_placement_sketch.h"

#include <array>
#include <cmath>
#include <string>
#include <variant>

#include "document/features/extrusion_parameters.h"
#include "document/features/feature_record.h"
#include "document/holes/hole_face_owner.h"
#include "document/refresh/fixed_constraint_anchors.h"
#include "document/regeneration/feature_version_table.h"
#include "document/sketch/sketch_feature.h"
#include "document/state/document_state.h"
#include "document/state/state_services.h"
#include "geometry/ids/identifier_generator.h"
#include "geometry/primitives/transform3.h"
#include "topology/features/coded_error.h"

namespace morvi::document {
namespace {

// The first sketch schema that stores fixed relations with their anchors.
constexpr std::uint16_t placementSketchSchema = 18;

void startHeader(SketchFeature& sketch, const SketchFeature* existing, geometry::IdentifierGenerator& identifiers) {
    if (existing != nullptr) {
        sketch.header = existing->header;
        sketch.identifiers = existing->identifiers;
        return;
    }
    sketch.header = FeatureHeader{};
    sketch.header.id = identifiers.next<geometry::FeatureIdTag>();
    sketch.header.kind = FeatureKind::sketch;
    sketch.header.name = "Sketch";
    sketch.header.setVersion(currentFeatureVersion(FeatureKind::sketch).version);
    sketch.identifiers = identifiers.next<EntityIdTag>();
}

geometry::Transform3 worldToPlane(const geometry::AxisPlacement3& frame) {
    const geometry::Direction3& x = frame.xDirection();
    const geometry::Direction3& y = frame.yDirection();
    const geometry::Direction3& n = frame.axis();
    const geometry::Point3& o = frame.origin();
    return geometry::Transform3::fromMatrix({x.x(), y.x(), n.x(), o.x(),  //
                                             x.y(), y.y(), n.y(), o.y(),  //
                                             x.z(), y.z(), n.z(), o.z(),  //
                                             0.0, 0.0, 0.0, 1.0})
        .inverse();
}

}  // namespace

std::vector<const SketchPointEntity*> placementPoints(const SketchFeature& sketch) {
    std::vector<const SketchPointEntity*> points;
    for (const SketchEntity& entity : sketch.entities) {
        const auto* point = std::get_if<SketchPointEntity>(&entity);
        if (point != nullptr && !point->construction) points.push_back(point);
    }
    return points;
}

SketchFeature buildHolePlacementSketch(const DocumentState& state, const HoleFacePick& pick,
                                       const SketchFeature* existing, geometry::IdentifierGenerator& identifiers) {
    const std::optional<FaceOwner> owner = findFaceOwner(state, pick.face);
    if (!owner)
        topology::raiseCodedError("hole_sketch_not_on_face",
                                  "The positions must be picked on a planar face of a solid body.");
    if (findPlanarBrepFace(*asBodyFeature(owner->producer)->brep, owner->brepFace).plane == nullptr)
        topology::raiseCodedError("hole_face_not_planar",
                                  "Holes are placed on a planar face; the picked face is curved.");
    if (pick.positions.empty()) topology::raiseCodedError("hole_no_points", "Click on the face to place a hole.");

    SketchFeature sketch;
    startHeader(sketch, existing, identifiers);
    sketch.sketchKind = SketchKind::planar;
    sketch.support = FaceSupport{pick.face};
    sketch.frame =
        requireService(stateServices()->sketchSupportPlacement, "Sketch support placement")(state, sketch.support);
    if (sketch.header.parameterSchema < placementSketchSchema) sketch.header.parameterSchema = placementSketchSchema;

    const geometry::Transform3 toPlane = worldToPlane(sketch.frame);
    const std::vector<const SketchPointEntity*> reused =
        existing != nullptr ? placementPoints(*existing) : std::vector<const SketchPointEntity*>{};
    const double tolerance = state.properties.tolerance.linear;
    for (std::size_t i = 0; i < pick.positions.size(); ++i) {
        const PickedHolePosition& picked = pick.positions[i];
        const geometry::Point3 local = toPlane.applyToPoint(geometry::Point3(picked.x, picked.y, picked.z));
        if (std::fabs(local.z()) > tolerance)
            topology::raiseCodedError("hole_point_off_face", "Position " + std::to_string(i + 1) +
                                                                 " does not lie in the plane of the picked face.");
        const SketchEntityId id = i < reused.size() ? reused[i]->id : identifiers.next<geometry::SketchEntityIdTag>();
        sketch.entities.emplace_back(SketchPointEntity{id, {local.x(), local.y()}, false});
    }
    for (std::size_t i = 0; i < pick.positions.size(); ++i) {
        SketchConstraint fixed;
        fixed.id = identifiers.next<SketchConstraintIdTag>();
        fixed.kind = SketchConstraintKind::fixed;
        SketchSelectionReference whole;
        whole.entity = std::get<SketchPointEntity>(sketch.entities[i]).id;
        fixed.members.push_back(whole);
        fixed.anchors = fixedEntityPositions(sketch, fixed.members.front());
        sketch.constraints.emplace_back(std::move(fixed));
    }
    return sketch;
}

}  // namespace morvi::document
