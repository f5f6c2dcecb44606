#include "document/sketch/operations/reference_repair.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_dimension_measurement.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

namespace {

bool repairIsEndPart(SketchReferencePart part) {
    return part == SketchReferencePart::start || part == SketchReferencePart::end;
}

SketchEntityId repairTargetEntity(const SketchCoincidenceTarget& target) {
    return retagged<geometry::SketchEntityIdTag>(target.entity);
}

SketchEntityId repairSnapEntity(const SketchSnapTarget& target) {
    return retagged<geometry::SketchEntityIdTag>(target.entity);
}

double repairDistance(const geometry::ParameterPoint2& a, const geometry::ParameterPoint2& b) {
    return std::hypot(a.u - b.u, a.v - b.v);
}

}  // namespace

SketchReferenceRepair::SketchReferenceRepair(SketchFeature& working, const SketchEntityIdSet& removed,
                                             const SketchEntityIdSet& changed, const SketchFeature& original,
                                             double tolerance)
    : working_(working), removed_(removed), changed_(changed), original_(original), tolerance_(tolerance) {}

bool SketchReferenceRepair::isChanged(const SketchEntityId& id) const { return changed_.contains(id); }
bool SketchReferenceRepair::isRemoved(const SketchEntityId& id) const { return removed_.contains(id); }

bool SketchReferenceRepair::endpointUnmoved(const SketchEndpointReference& endpoint) const {
    const auto before = sketchEndpointPosition(original_, endpoint);
    const auto after = sketchEndpointPosition(working_, endpoint);
    return before && after && repairDistance(*before, *after) <= tolerance_;
}

std::optional<SketchEndpointReference> SketchReferenceRepair::remapSketchEndpoint(
    const SketchEndpointReference& endpoint) const {
    if (!isChanged(endpoint.entity) || endpointUnmoved(endpoint)) return endpoint;
    const auto before = sketchEndpointPosition(original_, endpoint);
    if (!before) return std::nullopt;
    for (const SketchEntity& entity : working_.entities) {
        const SketchEntityId id = sketchEntityId(entity);
        if (id == SketchEntityId{} || original_.findEntity(id) != nullptr) continue;
        for (const std::uint8_t end : {std::uint8_t{1}, std::uint8_t{2}}) {
            const auto position = sketchEntityEndPosition(entity, end);
            if (position && repairDistance(*position, *before) <= tolerance_) {
                SketchEndpointReference moved = endpoint;
                moved.entity = id;
                moved.end = end;
                return moved;
            }
        }
    }
    return std::nullopt;
}

bool SketchReferenceRepair::remapReferenceList(std::vector<SketchSelectionReference>& members) const {
    for (SketchSelectionReference& member : members) {
        if (member.external || !isChanged(member.entity) || !repairIsEndPart(member.part)) continue;
        const auto moved = remapSketchEndpoint({member.entity, static_cast<std::uint8_t>(member.part)});
        if (!moved) return false;
        member.entity = moved->entity;
        member.part = static_cast<SketchReferencePart>(moved->end);
    }
    return true;
}

bool SketchReferenceRepair::coincidenceInvalidated(const SketchCoincidence& coincidence) const {
    if (isChanged(coincidence.subject.entity) && !endpointUnmoved(coincidence.subject)) return true;
    const SketchCoincidenceTarget& target = coincidence.target;
    const SketchEntityId targetId = repairTargetEntity(target);
    if (!isChanged(targetId)) return false;
    if (target.kind == 1 && (target.parameter == 0.0 || target.parameter == 1.0))
        return !endpointUnmoved({targetId, static_cast<std::uint8_t>(target.parameter == 0.0 ? 1 : 2)});
    if (target.kind != 2) return false;
    const SketchEntity* before = original_.findEntity(targetId);
    const SketchEntity* after = working_.findEntity(targetId);
    if (before == nullptr || after == nullptr) return true;
    const SketchParameterRange range = sketchEntityDomain(*before);
    if (target.parameter < range.lower() || target.parameter > range.upper()) return true;
    return repairDistance(sketchEntityPoint(*before, target.parameter), sketchEntityPoint(*after, target.parameter)) >
           tolerance_;
}

bool SketchReferenceRepair::dimensionInvalidated(SketchDimension& dimension) const {
    if (!remapReferenceList(dimension.references)) return true;
    const bool anyExternal = std::any_of(dimension.references.begin(), dimension.references.end(),
                                         [](const SketchSelectionReference& m) { return m.external.has_value(); });
    const bool wholeChanged =
        std::any_of(dimension.references.begin(), dimension.references.end(), [&](const SketchSelectionReference& m) {
            return !m.external && m.part == SketchReferencePart::whole && isChanged(m.entity);
        });
    if (anyExternal || !wholeChanged) return false;
    try {
        const double measured = measureSketchDimension(working_, dimension, tolerance_).value;
        return std::fabs(measured - dimension.value) > std::max(std::fabs(dimension.value), 1.0) * tolerance_;
    } catch (const std::exception&) {
        return true;
    }
}

void SketchReferenceRepair::run() {
    auto& relations = working_.constraints;
    for (SketchConstraintEntry& entry : relations) {
        auto* coincidence = std::get_if<SketchCoincidence>(&entry);
        if (coincidence == nullptr || !isChanged(coincidence->subject.entity) || endpointUnmoved(coincidence->subject))
            continue;
        if (const auto moved = remapSketchEndpoint(coincidence->subject)) coincidence->subject = *moved;
    }
    std::erase_if(relations, [&](SketchConstraintEntry& entry) {
        auto* relation = std::get_if<SketchConstraint>(&entry);
        return relation != nullptr && !remapReferenceList(relation->members);
    });
    std::erase_if(working_.dimensions, [&](SketchDimension& dimension) { return dimensionInvalidated(dimension); });
    std::erase_if(relations, [&](const SketchConstraintEntry& entry) {
        const auto* coincidence = std::get_if<SketchCoincidence>(&entry);
        return coincidence != nullptr && coincidenceInvalidated(*coincidence);
    });
    std::erase_if(relations, [&](const SketchConstraintEntry& entry) {
        if (const auto* coincidence = std::get_if<SketchCoincidence>(&entry)) {
            if (isRemoved(coincidence->subject.entity)) return true;
            const std::uint8_t kind = coincidence->target.kind;
            return (kind == 1 || kind == 2) && isRemoved(repairTargetEntity(coincidence->target));
        }
        const auto& relation = std::get<SketchConstraint>(entry);
        if (relation.snap && (relation.snap->kind == 1 || relation.snap->kind == 2) &&
            isRemoved(repairSnapEntity(*relation.snap)))
            return true;
        return std::any_of(relation.members.begin(), relation.members.end(),
                           [&](const SketchSelectionReference& m) { return !m.external && isRemoved(m.entity); });
    });

    for (JoinedEndpointGroup& group : working_.joinedEndpoints) {
        JoinedEndpointGroup kept;
        for (const SketchEndpointReference& member : group) {
            if (isRemoved(member.entity)) continue;
            const auto moved = remapSketchEndpoint(member);
            if (moved) kept.push_back(*moved);
        }
        // Re-pointed members keep the group's ascending order.
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        group = std::move(kept);
    }
    std::erase_if(working_.joinedEndpoints, [](const JoinedEndpointGroup& group) { return group.size() < 2; });

    std::erase_if(working_.dimensions, [&](const SketchDimension& dimension) {
        return std::any_of(dimension.references.begin(), dimension.references.end(),
                           [&](const SketchSelectionReference& m) { return !m.external && isRemoved(m.entity); });
    });
    for (SketchOperation& operation : working_.operations)
        std::erase_if(operation.outputs, [&](const SketchEntityId& id) { return isRemoved(id); });
    repairPatternRelations(working_, removed_);
    std::erase_if(working_.operations, [](const SketchOperation& operation) { return operation.outputs.empty(); });
}

void repairSketchReferences(SketchFeature& working, const SketchEntityIdSet& removed, const SketchEntityIdSet& changed,
                            const SketchFeature& original, double tolerance) {
    SketchReferenceRepair(working, removed, changed, original, tolerance).run();
}

void repairPatternRelations(SketchFeature& working, const SketchEntityIdSet& removed) {
    for (SketchPattern& pattern : working.patterns) {
        const std::size_t sourceCount = pattern.sources.size();
        if (sourceCount == 0) continue;
        const std::size_t steps = pattern.instances.size() / sourceCount;
        std::vector<SketchEntityId> sources;
        std::vector<SketchEntityId> instances;
        for (std::size_t i = 0; i < sourceCount; ++i)
            if (!removed.contains(pattern.sources[i])) sources.push_back(pattern.sources[i]);
        for (std::size_t step = 0; step < steps; ++step) {
            for (std::size_t i = 0; i < sourceCount; ++i) {
                if (removed.contains(pattern.sources[i])) continue;
                const SketchEntityId& instance = pattern.instances[step * sourceCount + i];
                instances.push_back(removed.contains(instance) ? SketchEntityId{} : instance);
            }
        }
        pattern.sources = std::move(sources);
        pattern.instances = std::move(instances);
    }
    std::erase_if(working.patterns, [](const SketchPattern& pattern) {
        return pattern.sources.empty() || std::none_of(pattern.instances.begin(), pattern.instances.end(),
                                                       [](const SketchEntityId& id) { return id.isValid(); });
    });
}

}  // namespace morvi::document
