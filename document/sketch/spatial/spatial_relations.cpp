#include "document/sketch/spatial/spatial_relations.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/joined_endpoints.h"
#include "document/sketch/relation_member_rules.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial/spatial_queries.h"
#include "document/sketch/spatial_entity_curve.h"
#include "document/state/state_services.h"

namespace morvi::document {

namespace {

using Kind = SketchConstraintKind;
using Part = SketchReferencePart;
using geometry::Point3;
using geometry::Vector3;

bool isPointLike(const SketchFeature& sketch, const SketchSelectionReference& member) {
    if (isCoordinateOrigin(member) || isEntityPoint(member)) return true;
    const SketchEntity* entity = member.external ? nullptr : sketch.findEntity(member.entity);
    return entity != nullptr && member.part == Part::whole && std::holds_alternative<SketchPointEntity>(*entity);
}

bool sameMultiset(std::vector<SketchSelectionReference> a, const std::vector<SketchSelectionReference>& b) {
    if (a.size() != b.size()) return false;
    for (const SketchSelectionReference& member : b) {
        const auto match = std::find(a.begin(), a.end(), member);
        if (match == a.end()) return false;
        a.erase(match);
    }
    return true;
}

bool isDuplicate(const SketchFeature& sketch, Kind kind, const std::vector<SketchSelectionReference>& members) {
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        if (relation != nullptr && relation->kind == kind && sameMultiset(relation->members, members)) return true;
    }
    return false;
}

void raiseSchema(SketchFeature& sketch, std::uint16_t schema) {
    sketch.header.parameterSchema = std::max(sketch.header.parameterSchema, schema);
}

geometry::AxisPlacement3 entityFrame(const SketchFeature& sketch, const SketchSelectionReference& member) {
    return placedSpatialEntity(sketch, findSpatialEntity(sketch, member.entity)).frame;
}

// Turns the second member's line so that it already runs along (parallel) or
// across (normal) the first member's direction, its start and length kept.
bool preOrient(SketchFeature& sketch, Kind kind, const std::vector<SketchSelectionReference>& members) {
    const std::optional<SpatialLine> first = memberLine(sketch, members[0]);
    if (!first) return false;
    const Vector3 d = first->direction;
    const Point3 a = spatialPointAt(sketch, members[1].entity, 0.0);
    const Point3 b = spatialPointAt(sketch, members[1].entity, 1.0);
    const Vector3 e = b - a;
    const double along = geometry::dot(d, e);
    Vector3 g = kind == Kind::parallel ? d * (along < 0.0 ? -1.0 : 1.0) : e - d * along;
    if (g.length() < 1e-10) {
        const SketchSelectionReference& framed = isCoordinateReference(members[0]) ? members[1] : members[0];
        g = geometry::cross(d, entityFrame(sketch, framed).axis().vector());
        if (g.length() < 1e-10) g = geometry::cross(d, Vector3(0, 1, 0));
    }
    SketchSelectionReference end = members[1];
    end.part = Part::end;
    end.controlIndex = 0;
    return moveSpatialPoint(sketch, end, a + g * (e.length() / g.length()));
}

// The curve parameter a point held on a curve or an axis starts from.
std::optional<double> initialParameter(const SketchFeature& sketch,
                                       const std::vector<SketchSelectionReference>& members) {
    const SketchSelectionReference& held = members[0];
    const SketchSelectionReference& on = members[1];
    if (const std::optional<Vector3> axis = coordinateAxisDirection(on)) {
        const std::optional<Point3> p = spatialEndpointPosition(sketch, held);
        if (!p) return std::nullopt;
        return geometry::dot(geometry::toVector(*p), *axis);
    }
    if (isCoordinateOrigin(on) || isEntityPoint(on)) return 0.0;
    const std::optional<Point3> p = spatialEndpointPosition(sketch, held);
    if (!p) return std::nullopt;
    const SpatialEntityCurve curve = placedSpatialEntity(sketch, findSpatialEntity(sketch, on.entity));
    const SketchParameterRange range = sketchEntityDomain(curve.entity);
    double best = range.start;
    double nearest = (curve.pointAt(range.start) - *p).length();
    for (int i = 1; i <= 128; ++i) {
        const double t = range.start + (range.end - range.start) * i / 128.0;
        const double distance = (curve.pointAt(t) - *p).length();
        if (distance < nearest) {
            nearest = distance;
            best = t;
        }
    }
    return best;
}

SketchEndpointReference endpointOf(const SketchSelectionReference& member) {
    return {member.entity, static_cast<std::uint8_t>(member.part == Part::end ? 2 : 1)};
}

}  // namespace

std::size_t removeSketchRelation(SketchFeature& sketch, const SketchConstraintId& id) {
    const auto removed =
        std::remove_if(sketch.constraints.begin(), sketch.constraints.end(),
                       [&](const SketchConstraintEntry& entry) { return sketchConstraintId(entry) == id; });
    const auto count = static_cast<std::size_t>(sketch.constraints.end() - removed);
    sketch.constraints.erase(removed, sketch.constraints.end());
    return count;
}

bool applySketchConstraint(SketchFeature& sketch, const std::vector<SketchSelectionReference>& requested,
                           const std::optional<SketchConstraintId>& removeId, const SketchConstraintId& newId,
                           SketchConstraintKind kind, bool solve, const std::optional<geometry::AxisPlacement3>& frame,
                           const std::optional<RelationSurface>& surface) {
    if (removeId) return removeSketchRelation(sketch, *removeId) == 1;
    if (!relationGeometrySupported(sketch, kind, requested)) return false;
    std::vector<SketchSelectionReference> members = requested;
    const bool pair = members.size() == 2;
    if ((kind == Kind::midpoint || kind == Kind::onSurface) && pair && !isPointLike(sketch, members[0]))
        std::swap(members[0], members[1]);
    if (kind == Kind::onSurface && !surface && solve) return false;
    if (isDuplicate(sketch, kind, members)) return false;
    if ((kind == Kind::parallel || kind == Kind::normal) && pair && isCoordinateReference(members[1]))
        std::swap(members[0], members[1]);
    if (solve && pair && (kind == Kind::parallel || kind == Kind::normal) && !preOrient(sketch, kind, members))
        return false;
    if (kind == Kind::coincident && pair &&
        ((!isCoordinateOrigin(members[0]) && !isEntityPoint(members[0])) ||
         (isCoordinateOrigin(members[0]) && isEntityPoint(members[1]))))
        std::swap(members[0], members[1]);
    double parameter = 0.0;
    if ((kind == Kind::join || kind == Kind::coincident) && pair) {
        const std::optional<double> initial = initialParameter(sketch, members);
        if (!initial) return false;
        parameter = *initial;
    }

    SketchConstraint relation;
    relation.id = newId;
    relation.kind = kind;
    relation.members = members;
    relation.parameter = parameter;
    if (std::any_of(members.begin(), members.end(), [](const auto& m) { return isCoordinateReference(m); }))
        raiseSchema(sketch, 19);
    const auto k = static_cast<int>(kind);
    if ((k >= 10 && k <= 14) || ((kind == Kind::horizontal || kind == Kind::vertical) && pair)) raiseSchema(sketch, 21);
    if (kind == Kind::onSurface) relation.surface = surface;
    if (kind == Kind::fixed) {
        raiseSchema(sketch, 18);
        relation.anchors = fixedEntityPositions(sketch, members[0]);
    }
    if (kind == Kind::symmetric || kind == Kind::horizontal || kind == Kind::vertical) {
        raiseSchema(sketch, 15);
        relation.frame = frame ? *frame : entityFrame(sketch, members[0]);
    }
    sketch.constraints.emplace_back(std::move(relation));
    if (!solve) return true;

    std::string reason;
    if (!requireService(stateServices()->solveSketch, "solveSketch")(sketch, &reason)) return false;
    if (kind != Kind::join) return true;
    sketch.constraints.pop_back();
    return joinSketchEndpoints(sketch, endpointOf(members[0]), endpointOf(members[1]));
}

}  // namespace morvi::document
