#include "document/sketch/relation_member_rules.h"

#include <cmath>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

namespace {

using Kind = SketchConstraintKind;
using Part = SketchReferencePart;

constexpr std::uint8_t documentFaceKind = 13;
constexpr std::uint8_t sketchCurveKind = 2;
constexpr std::uint8_t documentCurveKind = 4;

const SketchEntity* entityOf(const SketchFeature& sketch, const SketchSelectionReference& member) {
    return member.external ? nullptr : sketch.findEntity(member.entity);
}

template <class Alternative>
bool wholeOf(const SketchFeature& sketch, const SketchSelectionReference& member) {
    const SketchEntity* entity = entityOf(sketch, member);
    return entity != nullptr && member.part == Part::whole && std::holds_alternative<Alternative>(*entity);
}

bool isPointMember(const SketchFeature& sketch, const SketchSelectionReference& member) {
    return !member.external && (member.part != Part::whole || wholeOf<SketchPointEntity>(sketch, member));
}

bool isLineMember(const SketchFeature& sketch, const SketchSelectionReference& member) {
    return wholeOf<SketchLineEntity>(sketch, member);
}

bool isLineLike(const SketchFeature& sketch, const SketchSelectionReference& member) {
    if (member.external) return member.external->secondPoint.has_value();
    if (isLineMember(sketch, member)) return true;
    if (!standsForEllipseAxis(sketch, member)) return false;
    const auto& ellipse = std::get<SketchEllipseEntity>(*entityOf(sketch, member));
    return ellipse.majorDirection.u != 0.0 || ellipse.majorDirection.v != 0.0;
}

bool isCircleLike(const SketchFeature& sketch, const SketchSelectionReference& member) {
    return wholeOf<SketchCircleEntity>(sketch, member) || wholeOf<SketchArcEntity>(sketch, member);
}

bool whole(const SketchSelectionReference& member) { return member.part == Part::whole; }

bool onLine(const SketchFeature& sketch, const SketchSelectionReference& member) {
    const SketchEntity* entity = entityOf(sketch, member);
    return entity != nullptr && std::holds_alternative<SketchLineEntity>(*entity);
}

bool matchingShapes(const SketchEntity& a, const SketchEntity& b) {
    if (a.index() != b.index()) return false;
    if (const auto* e = std::get_if<SketchEllipseEntity>(&a)) {
        const auto& f = std::get<SketchEllipseEntity>(b);
        return std::fabs(std::fabs(e->endParameter - e->startParameter) -
                         std::fabs(f.endParameter - f.startParameter)) < 1e-12;
    }
    if (const auto* s = std::get_if<SketchSplineEntity>(&a)) {
        const auto& t = std::get<SketchSplineEntity>(b);
        return s->degree == t.degree && s->controls.size() == t.controls.size() && s->knots == t.knots &&
               s->startParameter == t.startParameter && s->endParameter == t.endParameter;
    }
    return !std::holds_alternative<SketchPointEntity>(a);
}

bool isSplineLineOrArc(const SketchEntity* entity) {
    return entity != nullptr &&
           (std::holds_alternative<SketchLineEntity>(*entity) || std::holds_alternative<SketchArcEntity>(*entity) ||
            std::holds_alternative<SketchSplineEntity>(*entity));
}

bool internalRules(const SketchFeature& sketch, Kind kind, const std::vector<SketchSelectionReference>& m) {
    const std::size_t n = m.size();
    switch (kind) {
        case Kind::horizontal:
        case Kind::vertical:
            return (n == 1 && whole(m[0]) && isLineLike(sketch, m[0])) ||
                   (n == 2 && isPointMember(sketch, m[0]) && isPointMember(sketch, m[1]));
        case Kind::fixed:
            return n == 1;
        case Kind::join:
            return n == 2 && !whole(m[0]) && !whole(m[1]) && onLine(sketch, m[0]) && onLine(sketch, m[1]) &&
                   m[0].entity != m[1].entity;
        case Kind::coincident:
            return n == 2 && !(whole(m[0]) && whole(m[1])) && m[0].entity != m[1].entity &&
                   !(onLine(sketch, m[0]) && onLine(sketch, m[1]) && !whole(m[0]) && !whole(m[1]));
        case Kind::normal:
        case Kind::parallel:
            return n == 2 && whole(m[0]) && whole(m[1]) && isLineLike(sketch, m[0]) && isLineLike(sketch, m[1]);
        case Kind::tangent: {
            if (n != 2 || !whole(m[0]) || !whole(m[1])) return false;
            const SketchEntity* a = entityOf(sketch, m[0]);
            const SketchEntity* b = entityOf(sketch, m[1]);
            const bool spline = (a != nullptr && std::holds_alternative<SketchSplineEntity>(*a)) ||
                                (b != nullptr && std::holds_alternative<SketchSplineEntity>(*b));
            if (spline)
                return isSplineLineOrArc(a) && isSplineLineOrArc(b) && sharedEndpoint(sketch, m[0].entity, m[1].entity);
            const bool circleA = isCircleLike(sketch, m[0]);
            const bool circleB = isCircleLike(sketch, m[1]);
            return (circleA || isLineMember(sketch, m[0])) && (circleB || isLineMember(sketch, m[1])) &&
                   (circleA || circleB);
        }
        case Kind::concentric:
            return n == 2 && isCircleLike(sketch, m[0]) && isCircleLike(sketch, m[1]);
        case Kind::collinear:
            return n == 2 && isLineMember(sketch, m[0]) && isLineMember(sketch, m[1]);
        case Kind::equal:
            return n == 2 && ((isLineMember(sketch, m[0]) && isLineMember(sketch, m[1])) ||
                              (isCircleLike(sketch, m[0]) && isCircleLike(sketch, m[1])));
        case Kind::midpoint: {
            if (n != 2) return false;
            const bool pointFirst = isPointMember(sketch, m[0]);
            const SketchSelectionReference& point = pointFirst ? m[0] : m[1];
            const SketchSelectionReference& line = pointFirst ? m[1] : m[0];
            return isPointMember(sketch, point) && isLineMember(sketch, line) && point.entity != line.entity;
        }
        case Kind::symmetric: {
            if (n != 3 || !whole(m[2]) || !onLine(sketch, m[2]) || m[2].entity == m[0].entity ||
                m[2].entity == m[1].entity)
                return false;
            if (!whole(m[0]) && !whole(m[1])) return true;
            if (!whole(m[0]) || !whole(m[1])) return false;
            const SketchEntity* a = entityOf(sketch, m[0]);
            const SketchEntity* b = entityOf(sketch, m[1]);
            return a != nullptr && b != nullptr && matchingShapes(*a, *b);
        }
        default:
            return false;
    }
}

bool isOwnCoordinateReference(const SketchFeature& sketch, const ExternalSketchReference& external) {
    const auto* system = std::get_if<CoordinateSystemSupport>(&sketch.support);
    return sketch.isSpatial() && system != nullptr && external.kind >= 9 && external.kind <= 12 &&
           external.entity.namespaceWord() == system->feature.namespaceWord() &&
           external.entity.value() == system->feature.value();
}

bool externalRules(const SketchFeature& sketch, Kind kind, const std::vector<SketchSelectionReference>& m) {
    std::size_t externalIndex = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i].external) {
            externalIndex = i;
        } else if (!sketchContainsReference(sketch, m[i])) {
            return false;
        }
    }
    const ExternalSketchReference& external = *m[externalIndex].external;
    if (!std::isfinite(external.parameter) || !std::isfinite(external.u) || !std::isfinite(external.v)) return false;
    const SketchSelectionReference* other = m.size() == 2 ? &m[1 - externalIndex] : nullptr;
    if (external.kind == documentFaceKind)
        return kind == Kind::onSurface && sketch.isSpatial() && other != nullptr && isPointMember(sketch, *other);
    if (kind == Kind::onSurface) return false;
    if (kind == Kind::pierce)
        return !sketch.isSpatial() && other != nullptr && !external.secondPoint &&
               (external.kind == sketchCurveKind || external.kind == documentCurveKind) &&
               isPointMember(sketch, *other);
    const bool origin = external.kind == 9;
    if (sketch.isSpatial() && (kind == Kind::symmetric || !isOwnCoordinateReference(sketch, external) ||
                               external.secondPoint.has_value() == origin))
        return false;
    const bool linear = external.secondPoint.has_value();
    switch (kind) {
        case Kind::coincident:
            return other != nullptr &&
                   (isPointMember(sketch, *other) ||
                    (!linear && sketch.findEntity(other->entity) != nullptr &&
                     !std::holds_alternative<SketchPointEntity>(*sketch.findEntity(other->entity))));
        case Kind::normal:
        case Kind::parallel:
            return other != nullptr && linear && whole(*other) && isLineLike(sketch, *other);
        case Kind::tangent:
            return other != nullptr && linear && isCircleLike(sketch, *other);
        case Kind::collinear:
            return other != nullptr && linear && isLineMember(sketch, *other);
        case Kind::midpoint:
            return other != nullptr && origin && !linear && isLineMember(sketch, *other);
        case Kind::symmetric:
            return m.size() == 3 && externalIndex == 2 && linear &&
                   ((!whole(m[0]) && !whole(m[1]) &&
                     canonicalSketchReference(sketch, m[0]) != canonicalSketchReference(sketch, m[1])) ||
                    (whole(m[0]) && whole(m[1]) && m[0].entity != m[1].entity && sketch.findEntity(m[0].entity) &&
                     sketch.findEntity(m[1].entity) &&
                     sketch.findEntity(m[0].entity)->index() == sketch.findEntity(m[1].entity)->index() &&
                     (isLineMember(sketch, m[0]) || isCircleLike(sketch, m[0]))));
        default:
            return false;
    }
}

}  // namespace

bool sketchContainsReference(const SketchFeature& sketch, const SketchSelectionReference& reference) {
    if (reference.external) return false;
    const SketchEntity* entity = sketch.findEntity(reference.entity);
    if (entity == nullptr) return false;
    switch (reference.part) {
        case Part::whole:
        case Part::start:
            return true;
        case Part::end:
            if (const auto* ellipse = std::get_if<SketchEllipseEntity>(entity)) return !isFullEllipse(*ellipse);
            return !std::holds_alternative<SketchCircleEntity>(*entity) &&
                   !std::holds_alternative<SketchPointEntity>(*entity);
        case Part::controlPoint: {
            const auto* spline = std::get_if<SketchSplineEntity>(entity);
            return spline != nullptr && reference.controlIndex < spline->controls.size();
        }
        case Part::centre:
            return std::holds_alternative<SketchCircleEntity>(*entity) ||
                   std::holds_alternative<SketchArcEntity>(*entity) ||
                   std::holds_alternative<SketchEllipseEntity>(*entity);
    }
    return false;
}

bool standsForEllipseAxis(const SketchFeature& sketch, const SketchSelectionReference& member) {
    return !sketch.isSpatial() && wholeOf<SketchEllipseEntity>(sketch, member);
}

bool relationGeometrySupported(const SketchFeature& sketch, SketchConstraintKind kind,
                               const std::vector<SketchSelectionReference>& members) {
    if (members.empty() || members.size() > 3) return false;
    std::size_t externals = 0;
    for (const SketchSelectionReference& member : members) externals += member.external ? 1 : 0;
    if (externals > 1) return false;
    if (externals == 1) return externalRules(sketch, kind, members);
    std::vector<SketchSelectionReference> seen;
    for (const SketchSelectionReference& member : members) {
        if (!sketchContainsReference(sketch, member)) return false;
        const SketchSelectionReference canonical = canonicalSketchReference(sketch, member);
        for (const SketchSelectionReference& earlier : seen) {
            if (earlier == canonical) return false;
        }
        seen.push_back(canonical);
    }
    return internalRules(sketch, kind, members);
}

std::optional<std::pair<SketchEndpointReference, SketchEndpointReference>> sharedEndpoint(const SketchFeature& sketch,
                                                                                          const SketchEntityId& a,
                                                                                          const SketchEntityId& b) {
    if (a == b) return std::nullopt;
    for (const std::uint8_t end : {std::uint8_t{1}, std::uint8_t{2}}) {
        const SketchEndpointReference endpoint{a, end};
        for (const SketchEndpointReference& member : joinedEndpoints(sketch, endpoint)) {
            if (member.entity == b) return std::pair{endpoint, member};
        }
    }
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        if (const auto* coincidence = std::get_if<SketchCoincidence>(&entry)) {
            const std::optional<SketchEndpointReference> target = endpointReferenceOf(coincidence->target);
            if (!target) continue;
            if (coincidence->subject.entity == a && target->entity == b)
                return std::pair{coincidence->subject, *target};
            if (coincidence->subject.entity == b && target->entity == a)
                return std::pair{*target, coincidence->subject};
            continue;
        }
        const auto& relation = std::get<SketchConstraint>(entry);
        if (relation.kind != Kind::coincident || relation.members.size() != 2) continue;
        const auto endOf = [](const SketchSelectionReference& r) -> std::optional<SketchEndpointReference> {
            if (r.external || (r.part != Part::start && r.part != Part::end)) return std::nullopt;
            return SketchEndpointReference{r.entity, static_cast<std::uint8_t>(r.part == Part::start ? 1 : 2)};
        };
        const auto first = endOf(relation.members[0]);
        const auto second = endOf(relation.members[1]);
        if (!first || !second) continue;
        if (first->entity == a && second->entity == b) return std::pair{*first, *second};
        if (first->entity == b && second->entity == a) return std::pair{*second, *first};
    }
    return std::nullopt;
}

}  // namespace morvi::document
