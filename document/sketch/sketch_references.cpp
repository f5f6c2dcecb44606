#include "document/sketch/sketch_references.h"

#include <algorithm>

#include "document/sketch/sketch_references_feature.h"

namespace morvi::document {

namespace {

const SketchEntity* findEntity(const SketchFeature& sketch, const SketchEntityId& id) {
    for (const SketchEntity& entity : sketch.entities) {
        const SketchEntityId entityId = std::visit([](const auto& e) { return e.id; }, entity);
        if (entityId == id) return &entity;
    }
    return nullptr;
}

bool isLine(const SketchFeature& sketch, const SketchEntityId& id) {
    const SketchEntity* entity = findEntity(sketch, id);
    return entity != nullptr && std::holds_alternative<SketchLineEntity>(*entity);
}

bool groupHolds(const JoinedEndpointGroup& group, const SketchEndpointReference& reference) {
    return std::find(group.begin(), group.end(), reference) != group.end();
}

}  // namespace

SketchEndpointReference canonicalEndpoint(const SketchFeature& sketch, const SketchEndpointReference& reference) {
    const JoinedEndpointGroup group = joinedEndpoints(sketch, reference);
    SketchEndpointReference smallest = group.front();
    for (const SketchEndpointReference& member : group) {
        if (member < smallest) smallest = member;
    }
    return smallest;
}

void removeJoinedEndpointGroups(SketchFeature& sketch, const SketchEndpointReference& a,
                                const SketchEndpointReference& b) {
    std::erase_if(sketch.joinedEndpointGroups,
                  [&](const JoinedEndpointGroup& group) { return groupHolds(group, a) || groupHolds(group, b); });
}

bool isLegacyJoinedEndpointRelation(const SketchFeature& sketch, const SketchSimpleRelation& relation) {
    if (relation.legacyJoinedEnd == 1) return true;
    if (relation.kind != SketchConstraintKind::coincident) return false;
    if (relation.curveParameter != 0.0 && relation.curveParameter != 1.0) return false;
    if (!isLine(sketch, relation.point.entity) || !isLine(sketch, relation.curve)) return false;
    const std::uint8_t curveEnd = relation.curveParameter == 0.0 ? 1 : 2;
    // Both present with exactly equal coordinates, or both absent.
    return sketchEndpointPosition(sketch, {relation.curve, curveEnd}) == sketchEndpointPosition(sketch, relation.point);
}

std::size_t removeLegacyJoinedEndpointRelations(SketchFeature& sketch) {
    std::vector<bool> selected;
    selected.reserve(sketch.relations.size());
    for (const SketchRelation& record : sketch.relations) {
        selected.push_back(std::visit(
            [&](const auto& relation) {
                if constexpr (std::is_same_v<std::decay_t<decltype(relation)>, SketchSimpleRelation>) {
                    return isLegacyJoinedEndpointRelation(sketch, relation);
                } else {
                    return false;
                }
            },
            record));
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sketch.relations.size(); ++i) {
        if (!selected[i]) sketch.relations[kept++] = std::move(sketch.relations[i]);
    }
    const std::size_t removed = sketch.relations.size() - kept;
    sketch.relations.erase(sketch.relations.begin() + static_cast<std::ptrdiff_t>(kept), sketch.relations.end());
    return removed;
}

}  // namespace morvi::document
