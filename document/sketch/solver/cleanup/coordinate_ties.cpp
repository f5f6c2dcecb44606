#include "document/sketch/solver/cleanup/coordinate_ties.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_reference_points.h"

namespace morvi::document::sketch_solver {

namespace {

using geometry::ParameterPoint2;

// 2^-49: a point closer to its curve than this relative amount is left as it
// lies, so that a clean-up run twice changes nothing the second time.
constexpr double tiedOnCurveEpsilon = 1.7763568394002505e-15;
// 2 pi - 1e-12: an ellipse whose range spans this is a whole ellipse.
constexpr double tiedWholeEllipseSpan = 6.283185307178586;

constexpr std::uint8_t tiedNormalKindByte = static_cast<std::uint8_t>(SketchConstraintKind::normal);

std::size_t tiedSlotCount(const SketchEntity& entity) {
    if (std::holds_alternative<SketchLineEntity>(entity)) return 2;
    if (const auto* spline = std::get_if<SketchSplineEntity>(&entity)) return 2 + spline->controls.size();
    return 1;
}

ParameterPoint2& tiedSlotPoint(SketchEntity& entity, std::size_t slot) {
    return std::visit(
        [&](auto& e) -> ParameterPoint2& {
            using Kind = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Kind, SketchLineEntity>) {
                return slot == 0 ? e.start : e.end;
            } else if constexpr (std::is_same_v<Kind, SketchPointEntity>) {
                return e.position;
            } else if constexpr (std::is_same_v<Kind, SketchSplineEntity>) {
                return e.controls.at(slot - 2);
            } else {
                return e.centre;
            }
        },
        entity);
}

double tiedCross(double au, double av, double bu, double bv) { return au * bv - av * bu; }

}  // namespace

CoordinateTies::CoordinateTies(SketchFeature& working) : sketch(working) {
    for (std::size_t i = 0; i < sketch.entities.size(); ++i) {
        SketchEntity& entity = sketch.entities[i];
        entityIndex.emplace(sketchEntityId(entity), i);
        entityFirstPoint.push_back(points.size());
        const bool spline = std::holds_alternative<SketchSplineEntity>(entity);
        const std::size_t slots = tiedSlotCount(entity);
        for (std::size_t slot = 0; slot < slots; ++slot) {
            points.emplace_back(i, slot);
            if (spline && slot < 2) {
                pointVariables.push_back(-1);
                continue;
            }
            const ParameterPoint2 position = tiedSlotPoint(entity, slot);
            pointVariables.push_back(static_cast<std::int64_t>(variables.size()));
            for (std::uint32_t axis = 0; axis < 2; ++axis)
                addVariable({axis == 0 ? position.u : position.v, CoordinateSource::entityPoint, points.size() - 1,
                             axis, std::nullopt});
        }
    }
}

std::size_t CoordinateTies::newVariable(CoordinateSource source, double value, std::uint32_t axis,
                                        const std::optional<SketchEndpointReference>& endpoint) {
    return addVariable({value, source, std::nullopt, axis, endpoint});
}

VariablePair CoordinateTies::newPair(CoordinateSource source, double x, double y,
                                     const std::optional<SketchEndpointReference>& endpoint) {
    const std::size_t first = newVariable(source, x, 0, endpoint);
    const std::size_t second = newVariable(source, y, 1, endpoint);
    return {first, second};
}

std::optional<VariablePair> CoordinateTies::slotVariables(std::size_t entity, std::size_t slot) const {
    if (slot >= tiedSlotCount(sketch.entities[entity])) return std::nullopt;
    const std::int64_t first = pointVariables[entityFirstPoint[entity] + slot];
    if (first < 0) return std::nullopt;
    return VariablePair{static_cast<std::size_t>(first), static_cast<std::size_t>(first) + 1};
}

std::optional<std::size_t> CoordinateTies::lineIndex(const SketchEntityId& entity) const {
    const auto found = entityIndex.find(entity);
    if (found == entityIndex.end() || !std::holds_alternative<SketchLineEntity>(sketch.entities[found->second]))
        return std::nullopt;
    return found->second;
}

std::optional<VariablePair> CoordinateTies::endpointVariables(const SketchEndpointReference& endpoint) {
    const auto found = entityIndex.find(endpoint.entity);
    if (found == entityIndex.end()) return std::nullopt;
    const std::size_t e = found->second;
    const SketchEntity& entity = sketch.entities[e];
    const bool start = endpoint.end == 1;
    auto curveEnd = [&]() -> std::optional<VariablePair> {
        const std::optional<ParameterPoint2> position = sketchEndpointPosition(sketch, endpoint);
        if (!position) return std::nullopt;
        return newPair(CoordinateSource::curveEnd, position->u, position->v, endpoint);
    };
    if (std::holds_alternative<SketchLineEntity>(entity)) return slotVariables(e, start ? 0 : 1);
    if (std::holds_alternative<SketchCircleEntity>(entity) || std::holds_alternative<SketchPointEntity>(entity))
        return start ? slotVariables(e, 0) : std::nullopt;
    if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&entity)) {
        if (std::fabs(ellipse->endParameter - ellipse->startParameter) >= tiedWholeEllipseSpan)
            return start ? slotVariables(e, 0) : std::nullopt;
        return curveEnd();
    }
    if (const auto* spline = std::get_if<SketchSplineEntity>(&entity); spline != nullptr && !spline->controls.empty()) {
        if (start) return spline->startParameter == 0.0 ? slotVariables(e, 2) : curveEnd();
        return spline->endParameter == 1.0 ? slotVariables(e, spline->controls.size() + 1) : curveEnd();
    }
    return curveEnd();
}

std::optional<VariablePair> CoordinateTies::memberVariables(const SketchSelectionReference& member) {
    if (member.external) return std::nullopt;
    const auto found = entityIndex.find(member.entity);
    if (found == entityIndex.end()) return std::nullopt;
    const std::size_t e = found->second;
    const SketchEntity& entity = sketch.entities[e];
    switch (member.part) {
        case SketchReferencePart::whole:
            if (std::holds_alternative<SketchPointEntity>(entity)) return slotVariables(e, 0);
            return std::nullopt;
        case SketchReferencePart::start:
        case SketchReferencePart::end:
            return endpointVariables(
                {member.entity, static_cast<std::uint8_t>(member.part == SketchReferencePart::start ? 1 : 2)});
        case SketchReferencePart::controlPoint: {
            const auto* spline = std::get_if<SketchSplineEntity>(&entity);
            if (spline == nullptr || spline->controls.size() <= member.controlIndex) return std::nullopt;
            return slotVariables(e, std::size_t{member.controlIndex} + 2);
        }
        case SketchReferencePart::centre:
            if (std::holds_alternative<SketchCircleEntity>(entity) || std::holds_alternative<SketchArcEntity>(entity) ||
                std::holds_alternative<SketchEllipseEntity>(entity))
                return slotVariables(e, 0);
            return std::nullopt;
    }
    return std::nullopt;
}

bool CoordinateTies::tiePairs(const VariablePair& a, const VariablePair& b) {
    const bool x = tie(a.first, b.first);
    const bool y = tie(a.second, b.second);
    return x || y;
}

void CoordinateTies::tieRelations() {
    for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
        std::optional<VariablePair> anchor;
        for (const SketchEndpointReference& member : group) {
            const std::optional<VariablePair> variablesOfMember = endpointVariables(member);
            if (!variablesOfMember) continue;
            if (!anchor) {
                anchor = variablesOfMember;
            } else {
                tiePairs(*anchor, *variablesOfMember);
            }
        }
    }
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        if (const auto* coincidence = std::get_if<SketchCoincidence>(&entry)) {
            tieCoincidence(*coincidence);
        } else {
            tieConstraint(std::get<SketchConstraint>(entry));
        }
    }
}

void CoordinateTies::tieCoincidence(const SketchCoincidence& coincidence) {
    const std::optional<VariablePair> held = endpointVariables(coincidence.subject);
    if (!held) return;
    const SketchCoincidenceTarget& target = coincidence.target;
    const SketchEntityId targetEntity = retagged<geometry::SketchEntityIdTag>(target.entity);
    if (target.kind == 1 && (target.parameter == 0.0 || target.parameter == 1.0)) {
        const std::uint8_t end = target.parameter == 0.0 ? 1 : 2;
        if (const std::optional<VariablePair> other = endpointVariables({targetEntity, end})) tiePairs(*held, *other);
        return;
    }
    if (target.kind == 2) {
        if (const std::optional<std::size_t> line = lineIndex(targetEntity))
            pointsOnLines.emplace_back(held->first, held->second, *line);
        return;
    }
    tiePairs(*held, newPair(CoordinateSource::fixedValue, coincidence.junctionU, coincidence.junctionV, std::nullopt));
}

void CoordinateTies::tieConstraint(const SketchConstraint& relation) {
    if (relation.snap) return;
    const std::vector<SketchSelectionReference>& m = relation.members;
    const bool anyOutside =
        std::any_of(m.begin(), m.end(), [](const SketchSelectionReference& member) { return member.external; });
    if (anyOutside) {
        if (relation.kind != SketchConstraintKind::coincident || m.size() != 2 || m[0].external || !m[1].external ||
            m[1].external->secondPoint)
            return;
        if (const std::optional<VariablePair> held = memberVariables(m[0])) {
            const ParameterPoint2 stored(m[1].external->u, m[1].external->v);
            tiePairs(*held, newPair(CoordinateSource::fixedValue, stored.u, stored.v, std::nullopt));
        }
        return;
    }
    switch (relation.kind) {
        case SketchConstraintKind::join:
        case SketchConstraintKind::coincident: {
            if (m.size() != 2) return;
            if (m[1].part == SketchReferencePart::whole) {
                const std::optional<VariablePair> held = memberVariables(m[0]);
                const std::optional<std::size_t> line = lineIndex(m[1].entity);
                if (held && line) pointsOnLines.emplace_back(held->first, held->second, *line);
                return;
            }
            const std::optional<VariablePair> a = memberVariables(m[0]);
            const std::optional<VariablePair> b = memberVariables(m[1]);
            if (a && b) tiePairs(*a, *b);
            return;
        }
        case SketchConstraintKind::normal:
        case SketchConstraintKind::parallel: {
            if (m.size() != 2) return;
            const std::optional<std::size_t> a = lineIndex(m[0].entity);
            const std::optional<std::size_t> b = lineIndex(m[1].entity);
            if (a && b) linePairs.emplace_back(static_cast<std::uint8_t>(relation.kind), *a, *b);
            return;
        }
        case SketchConstraintKind::concentric: {
            if (m.size() != 2) return;
            auto centreOf = [&](const SketchSelectionReference& member) {
                SketchSelectionReference centre;
                centre.entity = member.entity;
                centre.part = SketchReferencePart::centre;
                return memberVariables(centre);
            };
            const std::optional<VariablePair> a = centreOf(m[0]);
            const std::optional<VariablePair> b = centreOf(m[1]);
            if (a && b) tiePairs(*a, *b);
            return;
        }
        case SketchConstraintKind::horizontal:
        case SketchConstraintKind::vertical: {
            if (m.size() != 1) return;
            const std::optional<std::size_t> line = lineIndex(m[0].entity);
            if (!line) return;
            const VariablePair start = *slotVariables(*line, 0);
            const VariablePair end = *slotVariables(*line, 1);
            if (relation.kind == SketchConstraintKind::horizontal) {
                tie(start.second, end.second);
            } else {
                tie(start.first, end.first);
            }
            return;
        }
        case SketchConstraintKind::fixed:
            if (m.size() == 1) tieFixed(relation);
            return;
        default:
            return;
    }
}

void CoordinateTies::tieFixed(const SketchConstraint& relation) {
    const std::vector<geometry::Point3>& anchors = relation.anchors;
    if (anchors.empty()) return;
    auto fixedAt = [&](const geometry::Point3& anchor) {
        const ParameterPoint2 checked(anchor.x(), anchor.y());
        return newPair(CoordinateSource::fixedValue, checked.u, checked.v, std::nullopt);
    };
    const SketchSelectionReference& member = relation.members.front();
    if (member.part != SketchReferencePart::whole) {
        if (const std::optional<VariablePair> held = memberVariables(member)) tiePairs(*held, fixedAt(anchors[0]));
        return;
    }
    if (member.external) return;
    const auto found = entityIndex.find(member.entity);
    if (found == entityIndex.end()) return;
    const std::size_t e = found->second;
    const SketchEntity& entity = sketch.entities[e];
    if (std::holds_alternative<SketchLineEntity>(entity)) {
        if (anchors.size() != 2) return;
        const ParameterPoint2 a0(anchors[0].x(), anchors[0].y());
        const ParameterPoint2 a1(anchors[1].x(), anchors[1].y());
        const VariablePair start = *slotVariables(e, 0);
        const VariablePair end = *slotVariables(e, 1);
        if (a0.v == a1.v) {
            const std::size_t fixed = newVariable(CoordinateSource::fixedValue, a0.v, 1, std::nullopt);
            tie(fixed, start.second);
            tie(fixed, end.second);
        }
        if (a0.u == a1.u) {
            const std::size_t fixed = newVariable(CoordinateSource::fixedValue, a0.u, 0, std::nullopt);
            tie(fixed, start.first);
            tie(fixed, end.first);
        }
        return;
    }
    if (const auto* spline = std::get_if<SketchSplineEntity>(&entity)) {
        if (anchors.size() != spline->controls.size()) return;
        for (std::size_t j = 0; j < anchors.size(); ++j) tiePairs(*slotVariables(e, j + 2), fixedAt(anchors[j]));
        return;
    }
    tiePairs(*slotVariables(e, 0), fixedAt(anchors[0]));
}

bool CoordinateTies::isHorizontal(std::size_t line) {
    const VariablePair start = *slotVariables(line, 0);
    const VariablePair end = *slotVariables(line, 1);
    return find(start.second) == find(end.second);
}

bool CoordinateTies::isVertical(std::size_t line) {
    const VariablePair start = *slotVariables(line, 0);
    const VariablePair end = *slotVariables(line, 1);
    return find(start.first) == find(end.first);
}

void CoordinateTies::propagateAlignment() {
    bool merged = true;
    while (merged) {
        merged = false;
        for (const auto& [kind, a, b] : linePairs) {
            const bool normal = kind == tiedNormalKindByte;
            for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, a}}) {
                const VariablePair qStart = *slotVariables(q, 0);
                const VariablePair qEnd = *slotVariables(q, 1);
                if (isHorizontal(p))
                    merged = (normal ? tie(qStart.first, qEnd.first) : tie(qStart.second, qEnd.second)) || merged;
                if (isVertical(p))
                    merged = (normal ? tie(qStart.second, qEnd.second) : tie(qStart.first, qEnd.first)) || merged;
            }
        }
        for (const auto& [x, y, line] : pointsOnLines) {
            const VariablePair start = *slotVariables(line, 0);
            if (isHorizontal(line)) merged = tie(y, start.second) || merged;
            if (isVertical(line)) merged = tie(x, start.first) || merged;
        }
    }
}

void CoordinateTies::writeValue(std::size_t variable, double value) {
    CoordinateVariable& v = variables[variable];
    v.value = value;
    const auto [entity, slot] = points[*v.point];
    ParameterPoint2& point = tiedSlotPoint(sketch.entities[entity], slot);
    (v.axis == 0 ? point.u : point.v) = value;
}

void CoordinateTies::writeClasses() {
    writeLeaderValues(false, [this](std::size_t v, double value) { writeValue(v, value); });
    writeCurveEndClasses();
}

void CoordinateTies::writeCurveEndClasses() {
    for (CoordinateVariable& variable : variables) {
        if (variable.source != CoordinateSource::curveEnd) continue;
        if (const std::optional<ParameterPoint2> position = sketchEndpointPosition(sketch, *variable.endpoint))
            variable.value = variable.axis == 0 ? position->u : position->v;
    }
    writeLeaderValues(true, [this](std::size_t v, double value) { writeValue(v, value); });
}

void CoordinateTies::moveClass(const std::optional<VariablePair>& pair, const ParameterPoint2& point) {
    if (!pair) return;
    const std::vector<std::size_t> leader = representatives();
    const auto write = [this](std::size_t v, double value) { writeValue(v, value); };
    moveClassTo(pair->first, point.u, leader, write);
    moveClassTo(pair->second, point.v, leader, write);
}

void CoordinateTies::projectOntoCurves() {
    // The foot of the perpendicular from p on the line s -> e, or nothing
    // when the line is degenerate or p lies on it already.
    auto footOnLine = [](const ParameterPoint2& p, const ParameterPoint2& s,
                         const ParameterPoint2& e) -> std::optional<ParameterPoint2> {
        const double du = e.u - s.u;
        const double dv = e.v - s.v;
        const double squared = du * du + dv * dv;
        if (!(squared > 0.0)) return std::nullopt;
        const double pu = p.u - s.u;
        const double pv = p.v - s.v;
        if (std::fabs(tiedCross(pu, pv, du, dv)) <= std::hypot(pu, pv) * tiedOnCurveEpsilon * std::sqrt(squared))
            return std::nullopt;
        const double t = (pu * du + pv * dv) / squared;
        return ParameterPoint2(s.u + du * t, s.v + dv * t);
    };
    auto atClampedParameter = [](const SketchEntity& entity, double t) {
        const SketchParameterRange range = sketchEntityDomain(entity);
        return sketchEntityPoint(entity, std::clamp(t, range.lower(), range.upper()));
    };
    for (std::size_t r = 0; r < sketch.constraints.size(); ++r) {
        const SketchConstraintEntry& entry = sketch.constraints[r];
        if (const auto* coincidence = std::get_if<SketchCoincidence>(&entry)) {
            if (coincidence->target.kind != 2) continue;
            const auto found = entityIndex.find(retagged<geometry::SketchEntityIdTag>(coincidence->target.entity));
            if (found == entityIndex.end()) continue;
            const std::optional<ParameterPoint2> p = sketchEndpointPosition(sketch, coincidence->subject);
            if (!p) continue;
            const SketchEntity target = sketch.entities[found->second];
            std::optional<ParameterPoint2> q;
            if (const auto* line = std::get_if<SketchLineEntity>(&target)) {
                q = footOnLine(*p, line->start, line->end);
            } else if (const auto* circle = std::get_if<SketchCircleEntity>(&target)) {
                const double distance = std::hypot(p->u - circle->centre.u, p->v - circle->centre.v);
                if (!(distance > 0.0) ||
                    std::max(circle->radius, distance) * tiedOnCurveEpsilon >= std::fabs(distance - circle->radius))
                    continue;
                q = sketchEntityPoint(target, std::atan2(p->v - circle->centre.v, p->u - circle->centre.u));
            } else {
                q = atClampedParameter(target, coincidence->target.parameter);
            }
            if (!q) continue;
            moveClass(endpointVariables(coincidence->subject), *q);
            continue;
        }
        const auto& relation = std::get<SketchConstraint>(entry);
        if (relation.kind != SketchConstraintKind::coincident || relation.snap || relation.members.size() != 2 ||
            relation.members[1].part != SketchReferencePart::whole)
            continue;
        const SketchSelectionReference& held = relation.members[0];
        const SketchSelectionReference& on = relation.members[1];
        std::optional<ParameterPoint2> q;
        if (on.external) {
            if (!on.external->secondPoint || held.external) continue;
            const std::optional<ParameterPoint2> p = sketchReferencePoint(sketch, held);
            if (!p) continue;
            const ParameterPoint2 a(on.external->u, on.external->v);
            const double du = on.external->secondPoint->first - a.u;
            const double dv = on.external->secondPoint->second - a.v;
            const double squared = du * du + dv * dv;
            if (!(squared > 0.0)) continue;
            const double t = ((p->u - a.u) * du + (p->v - a.v) * dv) / squared;
            q = ParameterPoint2(a.u + du * t, a.v + dv * t);
        } else {
            const auto found = entityIndex.find(on.entity);
            if (found == entityIndex.end()) continue;
            const SketchEntity target = sketch.entities[found->second];
            if (const auto* line = std::get_if<SketchLineEntity>(&target)) {
                if (held.external) continue;
                const std::optional<ParameterPoint2> p = sketchReferencePoint(sketch, held);
                if (!p) continue;
                q = footOnLine(*p, line->start, line->end);
            } else {
                q = atClampedParameter(target, relation.parameter);
            }
        }
        if (q) moveClass(memberVariables(held), *q);
    }
}

}  // namespace morvi::document::sketch_solver
