#include "document/sketch/operations/sketch_copy_relations.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/operations/sketch_geometry_edit.h"
#include "document/sketch/operations/sketch_mirror_pattern.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/ids/identifier_generator.h"
#include "geometry/primitives/geometry_error.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

[[noreturn]] void refuseCopyRelations(const char* code) { throw std::invalid_argument(code); }

bool nearCopyPoint(const ParameterPoint2& a, const ParameterPoint2& b, double tolerance) {
    return std::hypot(a.u - b.u, a.v - b.v) <= tolerance;
}

SketchSelectionReference copyMember(const SketchFeature& sketch, const SketchEntityId& id) {
    SketchSelectionReference member;
    member.entity = id;
    const SketchEntity& entity = sketchEntityById(sketch, id);
    member.part = entity.index() == 2 ? SketchReferencePart::start : SketchReferencePart::whole;
    return member;
}

// The existing line along the axis points, or a new fixed construction line.
SketchEntityId mirrorAxisLine(SketchFeature& sketch, const SketchGeometryOperation& operation,
                              const std::vector<SketchEntityId>& newEntities,
                              geometry::IdentifierGenerator& identifiers, double tolerance,
                              SketchCopyRelations& result) {
    if (operation.axisEntity) {
        const SketchEntity* axis = sketch.findEntity(*operation.axisEntity);
        if (axis == nullptr || axis->index() != 0) refuseCopyRelations("mirror_axis_not_line");
        return *operation.axisEntity;
    }
    for (const SketchEntity& entity : sketch.entities) {
        const auto* line = std::get_if<SketchLineEntity>(&entity);
        if (line == nullptr || std::find(newEntities.begin(), newEntities.end(), line->id) != newEntities.end())
            continue;
        const bool forward = nearCopyPoint(line->start, operation.first, tolerance) &&
                             nearCopyPoint(line->end, operation.second, tolerance);
        const bool backward = nearCopyPoint(line->start, operation.second, tolerance) &&
                              nearCopyPoint(line->end, operation.first, tolerance);
        if (forward || backward) return line->id;
    }
    const SketchEntityId axisId = identifiers.next<geometry::SketchEntityIdTag>();
    sketch.entities.push_back(SketchLineEntity{axisId, operation.first, operation.second, true});
    result.axisCreated = true;
    for (const SketchReferencePart part : {SketchReferencePart::start, SketchReferencePart::end}) {
        SketchConstraint fixed;
        fixed.kind = SketchConstraintKind::fixed;
        SketchSelectionReference member;
        member.entity = axisId;
        member.part = part;
        fixed.members = {member};
        try {
            fixed.anchors = fixedEntityPositions(sketch, member);
        } catch (const std::exception&) {
            refuseCopyRelations("mirror_axis_not_fixed");
        }
        fixed.id = identifiers.next<SketchConstraintIdTag>();
        sketch.constraints.emplace_back(fixed);
        result.createdRelations.push_back(retagged<EntityIdTag>(fixed.id));
    }
    return axisId;
}

void relateMirrorCopies(SketchFeature& sketch, const SketchGeometryOperation& operation,
                        const std::vector<SketchEntityId>& newEntities, geometry::IdentifierGenerator& identifiers,
                        double tolerance, SketchCopyRelations& result) {
    if (newEntities.size() != operation.targets.size()) refuseCopyRelations("mirror_output_mismatch");
    const SketchEntityId axis = mirrorAxisLine(sketch, operation, newEntities, identifiers, tolerance, result);
    result.axisEntity = axis;
    for (std::size_t i = 0; i < newEntities.size(); ++i) {
        if (operation.targets[i] == axis) continue;
        SketchConstraint symmetric;
        symmetric.kind = SketchConstraintKind::symmetric;
        SketchSelectionReference axisMember;
        axisMember.entity = axis;
        symmetric.members = {copyMember(sketch, operation.targets[i]), copyMember(sketch, newEntities[i]), axisMember};
        symmetric.id = identifiers.next<SketchConstraintIdTag>();
        sketch.constraints.emplace_back(symmetric);
        result.createdRelations.push_back(retagged<EntityIdTag>(symmetric.id));
    }
}

void relatePatternCopies(SketchFeature& sketch, const SketchGeometryOperation& operation,
                         const std::vector<SketchEntityId>& newEntities, geometry::IdentifierGenerator& identifiers,
                         SketchCopyRelations& result) {
    const std::size_t sourceCount = operation.targets.size();
    if (sourceCount == 0 || operation.count < 2 || newEntities.size() != sourceCount * (operation.count - 1u))
        refuseCopyRelations("pattern_output_mismatch");
    SketchPattern pattern;
    pattern.circular = operation.kind == SketchGeometryOperationKind::circularPattern;
    pattern.sources = operation.targets;
    const std::size_t steps = operation.count - 1u;
    pattern.instances.resize(newEntities.size());
    for (std::size_t i = 0; i < sourceCount; ++i)
        for (std::size_t j = 0; j < steps; ++j) pattern.instances[i + sourceCount * j] = newEntities[steps * i + j];
    if (pattern.circular) {
        pattern.placement = {0.0, 0.0, operation.first.u, operation.first.v};
        pattern.angle = clampFullTurn(operation.angle);
    } else {
        const double du = operation.second.u - operation.first.u;
        const double dv = operation.second.v - operation.first.v;
        if (!std::isfinite(du) || !std::isfinite(dv))
            geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
        pattern.placement = {du, dv, 0.0, 0.0};
        pattern.angle = 0.0;
    }
    pattern.id = identifiers.next<EntityIdTag>();
    sketch.patterns.push_back(pattern);
    result.createdRelations.push_back(pattern.id);
}

}  // namespace

SketchCopyRelations relateSketchCopies(SketchFeature& sketch, const SketchGeometryOperation& operation,
                                       const std::vector<SketchEntityId>& newEntities,
                                       geometry::IdentifierGenerator& identifiers, double tolerance) {
    SketchCopyRelations result;
    switch (operation.kind) {
        case SketchGeometryOperationKind::mirror:
            relateMirrorCopies(sketch, operation, newEntities, identifiers, tolerance, result);
            break;
        case SketchGeometryOperationKind::linearPattern:
        case SketchGeometryOperationKind::circularPattern:
            relatePatternCopies(sketch, operation, newEntities, identifiers, result);
            break;
        default:
            refuseCopyRelations("unsupported_sketch_operation");
    }
    return result;
}

}  // namespace morvi::document
