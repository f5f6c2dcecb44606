#include "document/sketch/solver/cleanup/spatial_coordinate_ties.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/cleanup/tied_coordinates.h"
#include "document/sketch/solver/sketch_solve.h"
#include "document/sketch/spatial/spatial_queries.h"
#include "document/sketch/spatial_entity_curve.h"

namespace morvi::document {

namespace sketch_solver {

namespace {

using geometry::Point3;

constexpr std::uint8_t spatialOriginKind = 9;
constexpr std::uint8_t spatialFirstAxisKind = 10;
constexpr std::uint8_t spatialLastAxisKind = 12;

bool isSpatialOrigin(const SketchSelectionReference& member) {
    return member.external && member.external->kind == spatialOriginKind;
}

// The coordinate axis (0 x, 1 y, 2 z) an outside member names.
std::optional<std::uint32_t> spatialAxisOf(const SketchSelectionReference& member) {
    if (!member.external || member.external->kind < spatialFirstAxisKind || member.external->kind > spatialLastAxisKind)
        return std::nullopt;
    return member.external->kind - spatialFirstAxisKind;
}

double coordinateOf(const Point3& p, std::uint32_t axis) { return axis == 0 ? p.x() : axis == 1 ? p.y() : p.z(); }

Point3 withCoordinate(const Point3& p, std::uint32_t axis, double value) {
    return Point3(axis == 0 ? value : p.x(), axis == 1 ? value : p.y(), axis == 2 ? value : p.z());
}

// Exactly one component of magnitude exactly 1, the others exactly 0.
std::optional<std::uint32_t> exactAxisOf(const geometry::Direction3& direction) {
    const double c[3] = {direction.x(), direction.y(), direction.z()};
    std::optional<std::uint32_t> axis;
    for (std::uint32_t k = 0; k < 3; ++k) {
        if (std::fabs(c[k]) == 1.0) {
            if (axis) return std::nullopt;
            axis = k;
        } else if (c[k] != 0.0) {
            return std::nullopt;
        }
    }
    return axis;
}

SketchSelectionReference insidePart(const SketchEntityId& entity, SketchReferencePart part) {
    SketchSelectionReference reference;
    reference.entity = entity;
    reference.part = part;
    return reference;
}

bool hasOwnCentre(const SketchEntity& entity) {
    const geometry::ParameterPoint2* own = nullptr;
    if (const auto* circle = std::get_if<SketchCircleEntity>(&entity)) own = &circle->centre;
    if (const auto* point = std::get_if<SketchPointEntity>(&entity)) own = &point->position;
    if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) own = &arc->centre;
    if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&entity)) own = &ellipse->centre;
    return own != nullptr && own->u == 0.0 && own->v == 0.0;
}

}  // namespace

SpatialCoordinateTies::SpatialCoordinateTies(SketchFeature& working) : sketch(working) {
    for (std::size_t i = 0; i < sketch.entities.size(); ++i) {
        const SketchEntity& entity = sketch.entities[i];
        entityIndex.emplace(sketchEntityId(entity), i);
        entityFirstPoint.push_back(points.size());
        const SpatialEntityCurve curve = placedSpatialEntity(sketch, entity);
        std::vector<Point3> own;
        if (std::holds_alternative<SketchLineEntity>(entity)) {
            if (curve.lineEnds.size() == 2) own = curve.lineEnds;
        } else if (hasOwnCentre(entity)) {
            own.push_back(curve.frame.origin());
        }
        entityPointCount.push_back(own.size());
        for (std::size_t slot = 0; slot < own.size(); ++slot) {
            points.emplace_back(i, slot);
            positions.push_back(own[slot]);
            VariableTriple triple{};
            for (std::uint32_t axis = 0; axis < 3; ++axis) {
                triple[axis] =
                    newVariable(CoordinateSource::entityPoint, coordinateOf(own[slot], axis), axis, std::nullopt);
                variables.back().point = positions.size() - 1;
            }
            pointVariables.push_back(triple);
        }
    }
}

std::size_t SpatialCoordinateTies::newVariable(CoordinateSource source, double value, std::uint32_t axis,
                                               const std::optional<SketchSelectionReference>& reference) {
    return addVariable({value, source, std::nullopt, axis, reference});
}

VariableTriple SpatialCoordinateTies::newTriple(CoordinateSource source, const Point3& at,
                                                const std::optional<SketchSelectionReference>& reference) {
    VariableTriple triple{};
    for (std::uint32_t axis = 0; axis < 3; ++axis)
        triple[axis] = newVariable(source, coordinateOf(at, axis), axis, reference);
    return triple;
}

std::optional<VariableTriple> SpatialCoordinateTies::curveEnd(const SketchSelectionReference& member) {
    const std::optional<Point3> position = spatialEndpointPosition(sketch, member);
    if (!position) return std::nullopt;
    return newTriple(CoordinateSource::curveEnd, *position, member);
}

std::optional<VariableTriple> SpatialCoordinateTies::ownPoint(std::size_t entity,
                                                              const SketchSelectionReference& member) {
    if (entityPointCount[entity] == 1) return pointVariables[entityFirstPoint[entity]];
    return curveEnd(member);
}

std::optional<VariableTriple> SpatialCoordinateTies::memberVariables(const SketchSelectionReference& member) {
    if (member.external) return std::nullopt;
    const auto found = entityIndex.find(member.entity);
    if (found == entityIndex.end()) return std::nullopt;
    const std::size_t e = found->second;
    const SketchEntity& entity = sketch.entities[e];
    const auto part = member.part;
    const bool end = part == SketchReferencePart::start || part == SketchReferencePart::end;
    if (std::holds_alternative<SketchLineEntity>(entity)) {
        if (!end) return std::nullopt;
        if (entityPointCount[e] != 2) return curveEnd(member);
        return pointVariables[entityFirstPoint[e] + (part == SketchReferencePart::start ? 0 : 1)];
    }
    if (part == SketchReferencePart::controlPoint) return curveEnd(member);
    if (std::holds_alternative<SketchPointEntity>(entity)) return ownPoint(e, member);
    if (std::holds_alternative<SketchCircleEntity>(entity)) {
        if (part == SketchReferencePart::whole) return std::nullopt;
        return ownPoint(e, member);
    }
    // Arcs, ellipses and splines: the centre is their own point, their ends
    // are computed.
    if (part == SketchReferencePart::whole) return std::nullopt;
    if (part == SketchReferencePart::centre) return ownPoint(e, member);
    return curveEnd(member);
}

std::optional<std::size_t> SpatialCoordinateTies::lineIndex(const SketchSelectionReference& member) const {
    if (member.external || member.part != SketchReferencePart::whole) return std::nullopt;
    const auto found = entityIndex.find(member.entity);
    if (found == entityIndex.end() || !std::holds_alternative<SketchLineEntity>(sketch.entities[found->second]) ||
        entityPointCount[found->second] != 2)
        return std::nullopt;
    return found->second;
}

bool SpatialCoordinateTies::tieAll(const VariableTriple& a, const VariableTriple& b) {
    bool merged = false;
    for (std::uint32_t axis = 0; axis < 3; ++axis) merged = tie(a[axis], b[axis]) || merged;
    return merged;
}

bool SpatialCoordinateTies::tieParallelToAxis(std::size_t line, std::uint32_t axis) {
    const VariableTriple& start = pointVariables[entityFirstPoint[line]];
    const VariableTriple& end = pointVariables[entityFirstPoint[line] + 1];
    bool merged = false;
    for (std::uint32_t other = 0; other < 3; ++other) {
        if (other != axis) merged = tie(start[other], end[other]) || merged;
    }
    return merged;
}

bool SpatialCoordinateTies::parallelToAxis(std::size_t line, std::uint32_t axis) {
    const VariableTriple& start = pointVariables[entityFirstPoint[line]];
    const VariableTriple& end = pointVariables[entityFirstPoint[line] + 1];
    for (std::uint32_t other = 0; other < 3; ++other) {
        if (other != axis && find(start[other]) != find(end[other])) return false;
    }
    return true;
}

void SpatialCoordinateTies::tieRelations() {
    for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
        std::optional<VariableTriple> anchor;
        for (const SketchEndpointReference& endpoint : group) {
            const std::optional<VariableTriple> member = memberVariables(
                insidePart(endpoint.entity, endpoint.end == 2 ? SketchReferencePart::end : SketchReferencePart::start));
            if (!member) continue;
            if (!anchor) {
                anchor = member;
            } else {
                tieAll(*anchor, *member);
            }
        }
    }
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        if (std::holds_alternative<SketchCoincidence>(entry)) continue;
        const auto& relation = std::get<SketchConstraint>(entry);
        if (relation.snap) {
            tieSnap(relation);
        } else {
            tieConstraint(relation);
        }
    }
}

void SpatialCoordinateTies::tieSnap(const SketchConstraint& relation) {
    if (relation.kind != SketchConstraintKind::coincident || relation.members.size() != 1 ||
        relation.members[0].part == SketchReferencePart::whole)
        return;
    const std::optional<VariableTriple> held = memberVariables(relation.members[0]);
    if (!held) return;
    const SketchSnapTarget& snap = *relation.snap;
    if (snap.kind == 2) return;
    const SketchEntityId target = retagged<geometry::SketchEntityIdTag>(snap.entity);
    if (snap.kind == 1 && entityIndex.count(target) != 0) {
        const std::optional<VariableTriple> end = memberVariables(
            insidePart(target, snap.value == 0.0 ? SketchReferencePart::start : SketchReferencePart::end));
        if (end) tieAll(*held, *end);
        return;
    }
    tieAll(*held, newTriple(CoordinateSource::fixedValue, Point3(snap.x, snap.y, snap.z), std::nullopt));
}

void SpatialCoordinateTies::tieConstraint(const SketchConstraint& relation) {
    const std::vector<SketchSelectionReference>& m = relation.members;
    switch (relation.kind) {
        case SketchConstraintKind::join:
        case SketchConstraintKind::coincident: {
            if (m.size() != 2) return;
            if (isSpatialOrigin(m[0]) || isSpatialOrigin(m[1])) {
                const std::optional<VariableTriple> other = memberVariables(isSpatialOrigin(m[0]) ? m[1] : m[0]);
                if (other) tieAll(*other, newTriple(CoordinateSource::fixedValue, Point3(0, 0, 0), std::nullopt));
                return;
            }
            if (const std::optional<std::uint32_t> axis = spatialAxisOf(m[1])) {
                if (const std::optional<VariableTriple> held = memberVariables(m[0])) {
                    for (std::uint32_t i = 0; i < 3; ++i) {
                        if (i != *axis)
                            tie(newVariable(CoordinateSource::fixedValue, 0.0, i, std::nullopt), (*held)[i]);
                    }
                }
                return;
            }
            if (!m[1].external && m[1].part == SketchReferencePart::whole) {
                const std::optional<std::size_t> line = lineIndex(m[1]);
                const std::optional<VariableTriple> held = memberVariables(m[0]);
                if (line && held) pointsOnLines.emplace_back(*held, *line);
                return;
            }
            const std::optional<VariableTriple> a = memberVariables(m[0]);
            const std::optional<VariableTriple> b = memberVariables(m[1]);
            if (a && b) tieAll(*a, *b);
            return;
        }
        case SketchConstraintKind::concentric: {
            if (m.size() != 2) return;
            const std::optional<VariableTriple> a =
                memberVariables(insidePart(m[0].entity, SketchReferencePart::centre));
            const std::optional<VariableTriple> b =
                memberVariables(insidePart(m[1].entity, SketchReferencePart::centre));
            if (a && b) tieAll(*a, *b);
            return;
        }
        case SketchConstraintKind::parallel: {
            if (m.size() != 2) return;
            for (std::size_t i = 0; i < 2; ++i) {
                const std::optional<std::uint32_t> axis = spatialAxisOf(m[i]);
                const std::optional<std::size_t> line = lineIndex(m[1 - i]);
                if (axis && line) tieParallelToAxis(*line, *axis);
            }
            const std::optional<std::size_t> first = lineIndex(m[0]);
            const std::optional<std::size_t> second = lineIndex(m[1]);
            if (first && second) axisLinePairs.emplace_back(*first, *second);
            return;
        }
        case SketchConstraintKind::horizontal:
        case SketchConstraintKind::vertical: {
            if (!relation.frame) return;
            const std::optional<std::uint32_t> axis =
                exactAxisOf(relation.kind == SketchConstraintKind::horizontal ? relation.frame->xDirection()
                                                                              : relation.frame->yDirection());
            if (!axis) return;
            if (m.size() == 1) {
                if (const std::optional<std::size_t> line = lineIndex(m[0])) tieParallelToAxis(*line, *axis);
            } else if (m.size() == 2) {
                const std::optional<VariableTriple> a = memberVariables(m[0]);
                const std::optional<VariableTriple> b = memberVariables(m[1]);
                if (!a || !b) return;
                for (std::uint32_t i = 0; i < 3; ++i) {
                    if (i != *axis) tie((*a)[i], (*b)[i]);
                }
            }
            return;
        }
        case SketchConstraintKind::fixed: {
            if (m.size() != 1 || relation.anchors.size() != 1 || lineIndex(m[0])) return;
            if (const std::optional<VariableTriple> held = memberVariables(m[0]))
                tieAll(*held, newTriple(CoordinateSource::fixedValue, relation.anchors[0], std::nullopt));
            return;
        }
        default:
            return;
    }
}

void SpatialCoordinateTies::propagateAlignment() {
    bool merged = true;
    while (merged) {
        merged = false;
        for (const auto& [a, b] : axisLinePairs) {
            for (std::uint32_t k = 0; k < 3; ++k) {
                if (parallelToAxis(a, k)) merged = tieParallelToAxis(b, k) || merged;
                if (parallelToAxis(b, k)) merged = tieParallelToAxis(a, k) || merged;
            }
        }
        for (const auto& [point, line] : pointsOnLines) {
            const VariableTriple& first = pointVariables[entityFirstPoint[line]];
            for (std::uint32_t k = 0; k < 3; ++k) {
                if (!parallelToAxis(line, k)) continue;
                for (std::uint32_t other = 0; other < 3; ++other) {
                    if (other != k) merged = tie(point[other], first[other]) || merged;
                }
            }
        }
    }
}

void SpatialCoordinateTies::writeValue(std::size_t variable, double value) {
    SpatialCoordinateVariable& v = variables[variable];
    Point3& position = positions[*v.point];
    position = withCoordinate(position, v.axis, value);
    v.value = value;
}

void SpatialCoordinateTies::writeClasses() {
    writeLeaderValues(false, [this](std::size_t v, double value) { writeValue(v, value); });
    writeCurveEndClasses();
}

void SpatialCoordinateTies::writeCurveEndClasses() {
    writePlacements();
    for (SpatialCoordinateVariable& variable : variables) {
        if (variable.source != CoordinateSource::curveEnd) continue;
        if (const std::optional<Point3> position = spatialEndpointPosition(sketch, *variable.reference))
            variable.value = coordinateOf(*position, variable.axis);
    }
    writeLeaderValues(true, [this](std::size_t v, double value) { writeValue(v, value); });
    writePlacements();
}

void SpatialCoordinateTies::moveClass(const std::optional<VariableTriple>& triple, const Point3& point) {
    if (!triple) return;
    const std::vector<std::size_t> leader = representatives();
    const auto write = [this](std::size_t v, double value) { writeValue(v, value); };
    for (std::uint32_t axis = 0; axis < 3; ++axis)
        moveClassTo((*triple)[axis], coordinateOf(point, axis), leader, write);
}

void SpatialCoordinateTies::projectOntoCurves() {
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        if (relation == nullptr) {
            (void)std::get<SketchCoincidence>(entry);
            continue;
        }
        if (relation->kind != SketchConstraintKind::coincident || relation->snap || relation->members.size() != 2)
            continue;
        const SketchSelectionReference& held = relation->members[0];
        const SketchSelectionReference& on = relation->members[1];
        const double t = relation->parameter;
        if (const std::optional<std::uint32_t> axis = spatialAxisOf(on)) {
            moveClass(memberVariables(held), Point3(*axis == 0 ? t : 0.0, *axis == 1 ? t : 0.0, *axis == 2 ? t : 0.0));
            continue;
        }
        if (on.external || on.part != SketchReferencePart::whole) continue;
        const auto found = entityIndex.find(on.entity);
        if (found == entityIndex.end()) continue;
        writePlacements();
        const SketchEntity& entity = sketch.entities[found->second];
        const SketchParameterRange range = sketchEntityDomain(entity);
        const Point3 q = placedSpatialEntity(sketch, entity).pointAt(std::clamp(t, range.lower(), range.upper()));
        moveClass(memberVariables(held), q);
    }
    writePlacements();
}

void SpatialCoordinateTies::writePlacements() {
    for (std::size_t e = 0; e < sketch.entities.size(); ++e) {
        const std::size_t count = entityPointCount[e];
        if (count == 0) continue;
        const SketchEntity& entity = sketch.entities[e];
        const SketchEntityId id = sketchEntityId(entity);
        SpatialEntityCurve curve = placedSpatialEntity(sketch, entity);
        const Point3& first = positions[entityFirstPoint[e]];
        if (count == 2) {
            const Point3& second = positions[entityFirstPoint[e] + 1];
            if (curve.lineEnds.size() == 2 && curve.lineEnds[0] == first && curve.lineEnds[1] == second) continue;
            SpatialEntityCurve rebuilt = constructSpatialPrimitive(SketchPrimitiveKind::line, {first, second},
                                                                   curve.frame, 6, isConstruction(entity), 1e-12)
                                             .front();
            std::get<SketchLineEntity>(rebuilt.entity).id = id;
            sketch.entities[e] = rebuilt.entity;
            sketch.storeSpatialPlacement(id, std::move(rebuilt));
            continue;
        }
        if (curve.frame.origin() == first) continue;
        curve.frame = geometry::AxisPlacement3(first, curve.frame.axis(), curve.frame.xDirection());
        sketch.storeSpatialPlacement(id, std::move(curve));
    }
}

}  // namespace sketch_solver

bool cleanUpSpatialTiedCoordinates(SketchFeature& sketch) {
    if (sketch.sketchKind != SketchKind::spatial || sketch.header.parameterSchema < 26) return false;
    try {
        SketchFeature copy = sketch;
        {
            sketch_solver::SpatialCoordinateTies ties(copy);
            ties.tieRelations();
            ties.propagateAlignment();
            ties.writeClasses();
            ties.projectOntoCurves();
            ties.writeCurveEndClasses();
        }
        if (copy == sketch || !sketchConstraintsSatisfied(copy)) return false;
        copy.validateSpatialPlacements(1e-9);
        sketch = std::move(copy);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace morvi::document
