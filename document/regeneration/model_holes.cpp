#include "document/regeneration/model_holes.h"

#include <cmath>

#include "document/assembly/component_identity.h"
#include "document/features/feature_kind.h"
#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/geometry_error.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

namespace {

constexpr std::uint8_t componentHoleKind = 5;
constexpr std::uint8_t componentHolePlacementKind = 6;

std::array<double, 3> placedDirection(const geometry::Transform3& placement, const std::array<double, 3>& direction) {
    for (const double c : direction) {
        if (!geometry::isFinite(c)) geometry::detail::throwNonFiniteCoordinates();
    }
    const geometry::Vector3 turned = placement.applyToVector(geometry::Vector3(direction[0], direction[1], direction[2]));
    const double length = turned.length();
    if (!geometry::isFinite(length)) geometry::detail::throwNonFiniteCoordinates();
    if (!(length > 1e-12)) return {turned.x(), turned.y(), turned.z()};
    return {turned.x() / length, turned.y() / length, turned.z() / length};
}

}  // namespace

std::vector<ModelHole> componentHoles(const std::vector<ModelHole>& sourceHoles, const geometry::Transform3& placement,
                                      const FeatureId& component) {
    std::vector<ModelHole> holes;
    holes.reserve(sourceHoles.size());
    const std::uint64_t space = component.namespaceWord();
    for (const ModelHole& source : sourceHoles) {
        ModelHole hole = source;
        hole.feature = FeatureId(space, componentEntityIdValue(component, componentHoleKind, source.feature));
        for (ModelHolePlacement& at : hole.placements) {
            at.id = EntityId(space, componentEntityIdValue(component, componentHolePlacementKind, at.id));
            at.position = placement.applyToPoint(at.position);
            at.direction = placedDirection(placement, at.direction);
        }
        holes.push_back(std::move(hole));
    }
    return holes;
}

ModelHoleList modelHoles(const DocumentState& state) {
    std::vector<ModelHole> holes;
    for (const FeatureRecord& feature : state.features) {
        const FeatureId& id = feature.id();
        const bool last = state.rollbackMarker == id;
        const BodyFeature* component = asBodyFeature(&feature);
        if (!state.retainedSuppressions.contains(id) && isComponentKind(feature.kind()) && component != nullptr &&
            component->componentSource && component->componentSource->holes && featureHasBodies(feature) &&
            componentStateByte(feature) != 2) {
            std::vector<ModelHole> placed = componentHoles(*component->componentSource->holes, component->placement, id);
            holes.insert(holes.end(), std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
        }
        if (last) break;
    }
    if (holes.empty()) return nullptr;
    return std::make_shared<const std::vector<ModelHole>>(std::move(holes));
}

const ModelHole* findModelHole(const std::vector<ModelHole>* holes, const FeatureId& feature) {
    if (holes == nullptr) return nullptr;
    for (const ModelHole& hole : *holes) {
        if (hole.feature == feature) return &hole;
    }
    return nullptr;
}

}  // namespace morvi::document
