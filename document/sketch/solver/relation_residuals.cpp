#include <algorithm>

#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/joined_endpoints.h"
#include "document/sketch/solver/equation_context.h"

namespace morvi::document::sketch_solver {

namespace {

// The coincidence target's curve as one of this sketch's entities.
const SketchEntity* targetEntity(const EquationContext& context, const SketchCoincidence& coincidence) {
    return context.entity(retagged<geometry::SketchEntityIdTag>(coincidence.target.entity));
}

bool targetsExactEnd(const SketchCoincidence& coincidence) {
    return coincidence.target.kind == 1 && (coincidence.target.parameter == 0.0 || coincidence.target.parameter == 1.0);
}

bool appendCoincidence(EquationContext& context, const SketchCoincidence& coincidence) {
    context.blockEntity(coincidence.subject.entity);
    if (coincidence.target.kind == 2 || targetsExactEnd(coincidence))
        context.blockEntity(retagged<geometry::SketchEntityIdTag>(coincidence.target.entity));
    const std::optional<Vec2> held = context.endpointPosition(coincidence.subject);
    if (!held) return false;
    const Vec2 stored{coincidence.junctionU, coincidence.junctionV};
    if (coincidence.target.kind == 1) {
        if (!targetsExactEnd(coincidence)) {
            context.pair(*held, stored);
            return true;
        }
        const std::optional<SketchEndpointReference> end = endpointReferenceOf(coincidence.target);
        const std::optional<Vec2> target = context.endpointPosition(*end);
        if (!target) return false;
        context.pair(*held, *target);
        return true;
    }
    if (coincidence.target.kind != 2) {
        context.pair(*held, stored);
        return true;
    }
    const SketchEntity* curve = targetEntity(context, coincidence);
    if (curve == nullptr) return false;
    if (const auto* line = std::get_if<SketchLineEntity>(curve)) {
        const Vec2 d = vec(line->end) - vec(line->start);
        context.push(cross(*held - vec(line->start), d) / (norm(d) * context.scale));
        return true;
    }
    if (const auto* circle = std::get_if<SketchCircleEntity>(curve)) {
        context.push((norm(*held - vec(circle->centre)) - circle->radius) / context.scale);
        return true;
    }
    return context.pointOnCurveAtParameter(*held, *curve, coincidence.target.parameter);
}

bool appendCoincident(EquationContext& context, const SketchConstraint& relation) {
    const std::optional<Vec2> p = context.memberReferencePoint(relation.members[0]);
    if (!p) return false;
    const SketchSelectionReference& target = relation.members[1];
    if (target.external) {
        const Vec2 a{target.external->u, target.external->v};
        if (!target.external->secondPoint) {
            context.pair(*p, a);
            return true;
        }
        const Vec2 b{target.external->secondPoint->first, target.external->secondPoint->second};
        context.pair(*p, finitePoint(a + (b - a) * relation.parameter));
        return true;
    }
    const SketchEntity* entity = context.entity(target.entity);
    if (target.part != SketchReferencePart::whole) {
        const std::optional<Vec2> q = context.memberReferencePoint(target);
        if (!q) return false;
        context.pair(*p, *q);
        return true;
    }
    if (entity == nullptr) return false;
    if (const auto* point = std::get_if<SketchPointEntity>(entity)) {
        context.pair(*p, vec(point->position));
        return true;
    }
    if (const auto* line = std::get_if<SketchLineEntity>(entity)) {
        const Vec2 d = vec(line->end) - vec(line->start);
        context.push(cross(*p - vec(line->start), d) / (norm(d) * context.scale));
        return true;
    }
    return context.pointOnCurveAtParameter(*p, *entity, relation.parameter);
}

// Cosine or sine of the angle between two lines named by members.
bool appendLineAngle(EquationContext& context, const SketchConstraint& relation, bool sine) {
    const std::optional<Line2> l0 = context.memberLine(relation.members[0]);
    const std::optional<Line2> l1 = context.memberLine(relation.members[1]);
    if (!l0 || !l1) return false;
    const Vec2 d0 = l0->direction();
    const Vec2 d1 = l1->direction();
    context.push((sine ? cross(d0, d1) : dot(d0, d1)) / (norm(d0) * norm(d1)));
    return true;
}

// Horizontal (across v) or vertical (across u).
bool appendAxisAligned(EquationContext& context, const SketchConstraint& relation, bool horizontal) {
    if (relation.members.size() == 2) {
        const std::optional<Vec2> p0 = context.memberPoint(relation.members[0]);
        const std::optional<Vec2> p1 = context.memberPoint(relation.members[1]);
        if (!p0 || !p1) return false;
        context.push(horizontal ? (p0->v - p1->v) / context.scale : (p0->u - p1->u) / context.scale);
        return true;
    }
    if (relation.members.size() != 1 || relation.members[0].part != SketchReferencePart::whole) return false;
    const std::optional<Line2> line = context.memberLine(relation.members[0]);
    if (!line) return false;
    const Vec2 d = line->direction();
    context.push((horizontal ? d.v : d.u) / norm(d));
    return true;
}

bool appendCollinear(EquationContext& context, const SketchConstraint& relation) {
    const std::optional<Line2> l0 = context.memberStraightLine(relation.members[0]);
    const std::optional<Line2> l1 = context.memberStraightLine(relation.members[1]);
    if (!l0 || !l1) return false;
    const Vec2 d0 = l0->direction();
    const Vec2 d1 = l1->direction();
    context.push(cross(d0, d1) / (norm(d0) * norm(d1)));
    context.push(cross(l0->start - l1->start, d1) / (norm(d1) * context.scale));
    return true;
}

bool appendEqual(EquationContext& context, const SketchConstraint& relation) {
    const std::optional<Line2> l0 = context.memberStraightLine(relation.members[0]);
    const std::optional<Line2> l1 = context.memberStraightLine(relation.members[1]);
    if (l0 && l1) {
        context.push((norm(l0->direction()) - norm(l1->direction())) / context.scale);
        return true;
    }
    const std::optional<Circle2> c0 = context.circleOf(relation.members[0]);
    const std::optional<Circle2> c1 = context.circleOf(relation.members[1]);
    if (!c0 || !c1) return false;
    context.push((c0->radius - c1->radius) / context.scale);
    return true;
}

bool appendMidpoint(EquationContext& context, const SketchConstraint& relation) {
    if (relation.members[1].external) return false;
    const std::optional<Line2> line = context.memberStraightLine(relation.members[1]);
    const std::optional<Vec2> p = context.memberPoint(relation.members[0]);
    if (!line || !p) return false;
    context.pair(*p, (line->start + line->end) * 0.5);
    return true;
}

bool appendPierce(EquationContext& context, const SketchConstraint& relation) {
    const SketchSelectionReference& target = relation.members[1];
    if (!target.external || target.external->secondPoint) return false;
    const std::optional<Vec2> p = context.memberPoint(relation.members[0]);
    if (!p) return false;
    context.pair(*p, {target.external->u, target.external->v});
    return true;
}

std::size_t memberCountOf(SketchConstraintKind kind) {
    switch (kind) {
        case SketchConstraintKind::symmetric:
            return 3;
        case SketchConstraintKind::fixed:
            return 1;
        default:
            return 2;
    }
}

bool appendConstraint(EquationContext& context, std::size_t record, const SketchConstraint& relation) {
    for (const SketchSelectionReference& member : relation.members) {
        if (!member.external) context.blockEntity(member.entity);
    }
    const bool axisAligned =
        relation.kind == SketchConstraintKind::horizontal || relation.kind == SketchConstraintKind::vertical;
    if (axisAligned) return appendAxisAligned(context, relation, relation.kind == SketchConstraintKind::horizontal);
    if (relation.kind == SketchConstraintKind::fixed) {
        fixedConstraintAnchors(context.sketch, relation, context.scale, context.residuals, context.lookup());
        return true;
    }
    if (relation.members.size() != memberCountOf(relation.kind)) return false;
    switch (relation.kind) {
        case SketchConstraintKind::coincident:
            return appendCoincident(context, relation);
        case SketchConstraintKind::normal:
            return appendLineAngle(context, relation, false);
        case SketchConstraintKind::tangent:
            return appendTangentResiduals(context, record, relation);
        case SketchConstraintKind::concentric: {
            const std::optional<Circle2> c0 = context.circleOf(relation.members[0]);
            const std::optional<Circle2> c1 = context.circleOf(relation.members[1]);
            if (!c0 || !c1) return false;
            context.pair(c0->centre, c1->centre);
            return true;
        }
        case SketchConstraintKind::parallel:
            return appendLineAngle(context, relation, true);
        case SketchConstraintKind::symmetric:
            return appendSymmetricResiduals(context, relation);
        case SketchConstraintKind::collinear:
            return appendCollinear(context, relation);
        case SketchConstraintKind::equal:
            return appendEqual(context, relation);
        case SketchConstraintKind::midpoint:
            return appendMidpoint(context, relation);
        case SketchConstraintKind::pierce:
            return appendPierce(context, relation);
        default:
            return false;  // join, on_surface and unknown kinds have no planar equations
    }
}

}  // namespace

bool appendRelationResiduals(EquationContext& context, std::size_t record) {
    const SketchConstraintEntry& entry = context.sketch.constraints[record];
    const std::uint64_t ownItem = context.sketch.entities.size() + record;
    return withinRecord(context, retagged<EntityIdTag>(sketchConstraintId(entry)), std::nullopt, ownItem, [&] {
        if (const auto* coincidence = std::get_if<SketchCoincidence>(&entry))
            return appendCoincidence(context, *coincidence);
        return appendConstraint(context, record, std::get<SketchConstraint>(entry));
    });
}

}  // namespace morvi::document::sketch_solver
