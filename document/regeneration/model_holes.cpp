#include "document/regeneration/model_holes.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "document/assembly/component_identity.h"
#include "document/features/feature_kind.h"
#include "document/features/extrusion_parameters.h"
#include "document/features/feature_record.h"
#include "document/holes/hole_placement.h"
#include "document/sketch/sketch_feature.h"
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

// A Hole feature's own holes; none when it has no single target, its
// placement sketch does not come before it, or its placement cannot be
// resolved now (its target gone, say): such a Hole is simply not listed.
std::optional<ModelHole> holeFeatureHoles(const DocumentState& state, const ExtrusionFeature& feature,
                                          std::size_t position) {
    const ExtrusionParameters& parameters = feature.parameters;
    if (feature.header.kind != FeatureKind::hole || !parameters.hole) return std::nullopt;
    const std::vector<BodyId> targets = extrusionTargetBodies(parameters);
    if (targets.empty()) return std::nullopt;
    const std::optional<std::size_t> sketchAt = state.featureIndex(parameters.profile.feature);
    if (!sketchAt || *sketchAt >= position) return std::nullopt;
    const auto* sketch = state.features[*sketchAt].as<SketchFeature>();
    if (sketch == nullptr) return std::nullopt;
    ModelHole hole{feature.header.id, feature.header.name, *parameters.hole, {}};
    try {
        const HolePlacement placement = resolveHolePlacement(state, *sketch, targets.front(), position);
        const geometry::Vector3 drill = -geometry::Vector3(placement.outwardNormal);
        for (std::size_t i = 0; i < placement.points.size() && i < placement.positions.size(); ++i)
            hole.placements.push_back({retagged<EntityIdTag>(placement.points[i]), placement.positions[i],
                                       {drill.x(), drill.y(), drill.z()}});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (hole.placements.empty()) return std::nullopt;
    return hole;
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
    for (std::size_t position = 0; position < state.features.size(); ++position) {
        const FeatureRecord& feature = state.features[position];
        const FeatureId& id = feature.id();
        const bool last = state.rollbackMarker == id;
        const auto* extrusion = feature.as<ExtrusionFeature>();
        if (extrusion != nullptr && !state.retainedSuppressions.contains(id)) {
            if (std::optional<ModelHole> own = holeFeatureHoles(state, *extrusion, position))
                holes.push_back(std::move(*own));
        }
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
