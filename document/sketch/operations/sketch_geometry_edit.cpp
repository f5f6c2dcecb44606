#include "document/sketch/operations/sketch_geometry_edit.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "document/sketch/operations/sketch_curve_offset.h"
#include "document/sketch/operations/sketch_mirror_pattern.h"
#include "document/sketch/operations/sketch_operation_work.h"
#include "document/sketch/operations/sketch_trim_extend.h"
#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

namespace {

using Kind = SketchGeometryOperationKind;

[[noreturn]] void refuseSketchOperation(const char* code) { throw std::invalid_argument(code); }

void checkOperationNumbers(const SketchGeometryOperation& operation) {
    if (operation.targets.empty()) refuseSketchOperation("empty_geometry_selection");
    if (!std::isfinite(operation.sourceParameter) || !std::isfinite(operation.offset) ||
        !std::isfinite(operation.angle))
        refuseSketchOperation("non_finite_operation");
    if (!std::isfinite(operation.first.u) || !std::isfinite(operation.first.v) || !std::isfinite(operation.second.u) ||
        !std::isfinite(operation.second.v))
        refuseSketchOperation("non_finite_operation");
}

// Deleting the surplus of a large pattern names tens of thousands of targets:
// they are found through an index of first occurrences, not one search each.
std::vector<SketchEntity> copiedTargets(const SketchFeature& sketch, const SketchGeometryOperation& operation) {
    std::map<SketchEntityId, std::size_t> firstIndex;
    for (std::size_t i = sketch.entities.size(); i-- > 0;) firstIndex[sketchEntityId(sketch.entities[i])] = i;
    SketchEntityIdSet seen;
    std::vector<SketchEntity> targets;
    for (const SketchEntityId& id : operation.targets) {
        if (!seen.insert(id).second) refuseSketchOperation("duplicate_entity_target");
        const auto found = firstIndex.find(id);
        if (found == firstIndex.end()) refuseSketchOperation("entity_not_in_sketch");
        targets.push_back(sketch.entities[found->second]);
    }
    return targets;
}

}  // namespace

SketchEntity detachedSketchCopy(SketchEntity entity) {
    std::visit([](auto& alternative) { alternative.id = SketchEntityId{}; }, entity);
    if (auto* spline = std::get_if<SketchSplineEntity>(&entity)) spline->drivenByEquations = false;
    return entity;
}

const SketchEntity& sketchEntityById(const SketchFeature& sketch, const SketchEntityId& id) {
    const SketchEntity* entity = sketch.findEntity(id);
    if (entity == nullptr) refuseSketchOperation("entity_not_in_sketch");
    return *entity;
}

void applySketchGeometryOperation(SketchFeature& sketch, const SketchGeometryOperation& operation, double tolerance,
                                  const std::function<SketchEntityId()>& newEntityId) {
    checkOperationNumbers(operation);
    SketchOperationWork work{sketch, copiedTargets(sketch, operation), {}, {}, {}};

    switch (operation.kind) {
        case Kind::deleteEntities:
            work.removed.insert(operation.targets.begin(), operation.targets.end());
            std::erase_if(work.working.entities,
                          [&](const SketchEntity& entity) { return work.removed.contains(sketchEntityId(entity)); });
            break;
        case Kind::convert:
            for (const SketchEntity& target : work.targets) work.newEntities.push_back(detachedSketchCopy(target));
            break;
        case Kind::offset:
            work.newEntities = offsetSketchCurves(sketch, operation, work.targets, tolerance);
            break;
        case Kind::mirror:
            work.newEntities = mirroredSketchCopies(work.targets, operation, tolerance);
            break;
        case Kind::linearPattern:
        case Kind::circularPattern:
            work.newEntities = patternedSketchCopies(work.targets, operation, tolerance);
            break;
        case Kind::trim:
        case Kind::extend:
            trimOrExtendSketchTarget(work, operation, tolerance, newEntityId);
            break;
        default:
            refuseSketchOperation("unsupported_sketch_operation");
    }

    for (SketchEntity& entity : work.newEntities) {
        if (operation.construction) setConstruction(entity, *operation.construction);
        validateSketchEntity(entity, tolerance);
        work.working.entities.push_back(std::move(entity));
    }
    repairSketchReferences(work.working, work.removed, work.changed, sketch, tolerance);
    for (const SketchEntity& entity : work.working.entities) validateSketchEntity(entity, tolerance);
    sketch = std::move(work.working);
}

}  // namespace morvi::document
