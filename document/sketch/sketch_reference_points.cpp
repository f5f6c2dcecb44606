#include "document/sketch/sketch_reference_points.h"

#include <cmath>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

std::optional<ParameterPoint2> centreOf(const SketchEntity& entity) {
    if (const auto* circle = std::get_if<SketchCircleEntity>(&entity)) return circle->centre;
    if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) return arc->centre;
    if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&entity)) return ellipse->centre;
    return std::nullopt;
}

bool setCentre(SketchEntity& entity, const ParameterPoint2& point) {
    if (auto* circle = std::get_if<SketchCircleEntity>(&entity)) {
        circle->centre = point;
        return true;
    }
    if (auto* arc = std::get_if<SketchArcEntity>(&entity)) {
        arc->centre = point;
        return true;
    }
    if (auto* ellipse = std::get_if<SketchEllipseEntity>(&entity)) {
        ellipse->centre = point;
        return true;
    }
    return false;
}

bool isEndPart(SketchReferencePart part) {
    return part == SketchReferencePart::start || part == SketchReferencePart::end;
}

SketchEndpointReference endpointOf(const SketchSelectionReference& member) {
    return {member.entity, static_cast<std::uint8_t>(member.part == SketchReferencePart::start ? 1 : 2)};
}

}  // namespace

std::optional<ParameterPoint2> entityReferencePoint(const SketchEntity& entity,
                                                    const SketchSelectionReference& reference) {
    switch (reference.part) {
        case SketchReferencePart::controlPoint: {
            const auto* spline = std::get_if<SketchSplineEntity>(&entity);
            if (spline == nullptr || reference.controlIndex >= spline->controls.size()) return std::nullopt;
            return spline->controls[reference.controlIndex];
        }
        case SketchReferencePart::centre:
            return centreOf(entity);
        case SketchReferencePart::start:
            return sketchEntityEndPosition(entity, 1);
        case SketchReferencePart::end:
            return sketchEntityEndPosition(entity, 2);
        default:
            return std::nullopt;
    }
}

std::optional<ParameterPoint2> sketchReferencePoint(const SketchFeature& sketch,
                                                    const SketchSelectionReference& reference) {
    const SketchEntity* entity = sketch.findEntity(reference.entity);
    if (entity == nullptr) return std::nullopt;
    return entityReferencePoint(*entity, reference);
}

bool moveSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference, const ParameterPoint2& point) {
    SketchEntity* entity = sketch.findEntity(reference.entity);
    if (entity == nullptr || !entityReferencePoint(*entity, reference)) return false;
    switch (reference.part) {
        case SketchReferencePart::controlPoint:
            std::get<SketchSplineEntity>(*entity).controls[reference.controlIndex] = point;
            return true;
        case SketchReferencePart::centre:
            return setCentre(*entity, point);
        default:
            return moveSketchEndpoint(sketch, endpointOf(reference), point);
    }
}

std::optional<std::pair<SketchEndpointReference, SketchEndpointReference>> meetingEndpoints(const SketchFeature& sketch,
                                                                                            const SketchEntityId& a,
                                                                                            const SketchEntityId& b) {
    if (a == b) return std::nullopt;
    for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
        const SketchEndpointReference* onA = nullptr;
        const SketchEndpointReference* onB = nullptr;
        for (const SketchEndpointReference& member : group) {
            if (onA == nullptr && member.entity == a) onA = &member;
            if (onB == nullptr && member.entity == b) onB = &member;
        }
        if (onA != nullptr && onB != nullptr) return std::make_pair(*onA, *onB);
    }
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        if (const auto* relation = std::get_if<SketchConstraint>(&entry)) {
            if (relation->kind != SketchConstraintKind::coincident || relation->members.size() != 2) continue;
            const SketchSelectionReference& first = relation->members[0];
            const SketchSelectionReference& second = relation->members[1];
            if (first.external || second.external || !isEndPart(first.part) || !isEndPart(second.part)) continue;
            if (first.entity == a && second.entity == b) return std::make_pair(endpointOf(first), endpointOf(second));
            if (first.entity == b && second.entity == a) return std::make_pair(endpointOf(second), endpointOf(first));
            continue;
        }
        const auto& coincidence = std::get<SketchCoincidence>(entry);
        const std::optional<SketchEndpointReference> target = endpointReferenceOf(coincidence.target);
        if (!target) continue;
        if (coincidence.subject.entity == a && target->entity == b) return std::make_pair(coincidence.subject, *target);
        if (coincidence.subject.entity == b && target->entity == a) return std::make_pair(*target, coincidence.subject);
    }
    return std::nullopt;
}

std::optional<SketchLineEntity> ellipseAxisLine(const SketchFeature& sketch,
                                                const SketchSelectionReference& reference) {
    if (reference.external || reference.part != SketchReferencePart::whole) return std::nullopt;
    const SketchEntity* entity = sketch.findEntity(reference.entity);
    const auto* ellipse = entity != nullptr ? std::get_if<SketchEllipseEntity>(entity) : nullptr;
    if (ellipse == nullptr) return std::nullopt;
    const double length = std::hypot(ellipse->majorDirection.u, ellipse->majorDirection.v);
    if (!(length > 0.0) || !std::isfinite(length)) return std::nullopt;
    const ParameterPoint2 tip(ellipse->centre.u + ellipse->majorDirection.u / length,
                              ellipse->centre.v + ellipse->majorDirection.v / length);
    return SketchLineEntity{reference.entity, ellipse->centre, tip, true};
}

}  // namespace morvi::document
