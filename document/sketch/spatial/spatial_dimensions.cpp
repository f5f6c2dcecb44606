#include "document/sketch/spatial/spatial_dimensions.h"

#include <cmath>
#include <stdexcept>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial/spatial_queries.h"
#include "document/sketch/spatial_entity_curve.h"
#include "document/state/state_services.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

namespace {

using geometry::Point3;
using geometry::Vector3;
using Segment = std::pair<Point3, Point3>;

[[noreturn]] void refuse(const char* code) { throw std::invalid_argument(code); }

bool angularLines(const std::string& kind, const Vector3& d1, const Vector3& d2) {
    if (kind == "angle") return true;
    return kind.empty() && geometry::cross(d1, d2).length() > 1e-9 * d1.length() * d2.length();
}

// The plane a pair of members lies in; the default when they do not span one.
geometry::AxisPlacement3 pairPlane(const SketchFeature& sketch, const SketchDimension& dimension,
                                   const geometry::AxisPlacement3& fallback, double tolerance, bool& angular) {
    const SketchSelectionReference& m0 = dimension.references[0];
    const SketchSelectionReference& m1 = dimension.references[1];
    const std::optional<Point3> p0 = spatialEndpointPosition(sketch, m0);
    const std::optional<Point3> p1 = spatialEndpointPosition(sketch, m1);
    if (p0 && p1)
        return constructSpatialPrimitive(SketchPrimitiveKind::line, {*p0, *p1}, fallback, 0, false, 1e-9).front().frame;
    const SketchSelectionReference& lineMember = p0 ? m1 : m0;
    const SketchSelectionReference& otherMember = p0 ? m0 : m1;
    const std::optional<Segment> first = memberSegment(sketch, lineMember);
    if (!first) refuse("unsupported_spatial_dimension_pair");
    const Point3& s = first->first;
    const Vector3 d1 = first->second - s;
    std::optional<Point3> q = p0 ? p0 : p1;
    Vector3 normal = Vector3(0, 0, 0);
    if (!q) {
        const std::optional<Segment> second = memberSegment(sketch, otherMember);
        if (!second) refuse("unsupported_spatial_dimension_pair");
        q = second->first;
        const Vector3 d2 = second->second - second->first;
        angular = angularLines(dimension.kind, d1, d2);
        if (angular) normal = geometry::cross(d1, d2);
    }
    if (!angular) normal = geometry::cross(d1, *q - s);
    if (!(normal.length() > tolerance)) return fallback;
    return geometry::AxisPlacement3(s, geometry::Direction3(normal), geometry::Direction3(d1));
}

}  // namespace

std::optional<Segment> memberSegment(const SketchFeature& sketch, const SketchSelectionReference& member) {
    if (const std::optional<Vector3> axis = coordinateAxisDirection(member))
        return Segment{Point3(0, 0, 0), Point3(0, 0, 0) + *axis};
    if (member.external || member.part != SketchReferencePart::whole) return std::nullopt;
    const SketchEntity* entity = sketch.findEntity(member.entity);
    if (entity == nullptr || !std::holds_alternative<SketchLineEntity>(*entity)) return std::nullopt;
    const SpatialEntityCurve curve = placedSpatialEntity(sketch, *entity);
    return Segment{curve.pointAt(0.0), curve.pointAt(1.0)};
}

SketchDimensionMeasurement measureSpatialDimension(const SketchFeature& sketch, const SketchDimension& dimension,
                                                   double tolerance) {
    const std::vector<SketchSelectionReference>& members = dimension.references;
    if (members.empty() || members.size() > 2) refuse("dimension_arity");
    const SketchSelectionReference* framed = nullptr;
    for (const SketchSelectionReference& member : members) {
        if (!member.external) {
            framed = &member;
            break;
        }
    }
    if (framed == nullptr) refuse("unsupported_spatial_dimension_geometry");
    geometry::AxisPlacement3 frame = placedSpatialEntity(sketch, findSpatialEntity(sketch, framed->entity)).frame;
    bool angular = false;
    if (members.size() == 2) frame = pairPlane(sketch, dimension, frame, tolerance, angular);

    const geometry::Transform3 toPlane = frame.toTransform().inverse();
    const auto local = [&](const Point3& p) {
        const Point3 mapped = toPlane.applyToPoint(p);
        return geometry::ParameterPoint2(mapped.x(), mapped.y());
    };
    // Each member as an entity of the temporary planar sketch.
    const auto entityOf = [&](std::size_t i, const SketchEntityId& id) -> SketchEntity {
        const SketchSelectionReference& member = members[i];
        if (const std::optional<Point3> position = spatialEndpointPosition(sketch, member))
            return SketchPointEntity{id, local(*position), false};
        if (std::optional<Segment> segment = memberSegment(sketch, member)) {
            if (i == 1 && angular) {
                // The second of two angular lines starts where the first does.
                const Vector3 shift = frame.origin() - segment->first;
                segment = Segment{segment->first + shift, segment->second + shift};
            }
            return SketchLineEntity{id, local(segment->first), local(segment->second), false};
        }
        const SketchEntity* source = member.external ? nullptr : sketch.findEntity(member.entity);
        if (source == nullptr) refuse("unsupported_spatial_dimension_geometry");
        const SpatialEntityCurve curve = placedSpatialEntity(sketch, *source);
        if (const auto* circle = std::get_if<SketchCircleEntity>(source))
            return SketchCircleEntity{id, local(spatialEntityCentre(curve)), circle->radius, false};
        if (const auto* arc = std::get_if<SketchArcEntity>(source))
            return SketchArcEntity{id,   local(spatialEntityCentre(curve)), arc->radius, arc->startAngle, arc->sweep,
                                   false};
        refuse("unsupported_spatial_dimension_geometry");
    };
    SketchFeature temporary;
    SketchDimension measured = dimension;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const SketchEntityId id(1, i + 1);
        temporary.entities.push_back(entityOf(i, id));
        SketchSelectionReference whole;
        whole.entity = id;
        measured.references[i] = whole;
    }
    SketchDimensionMeasurement result = requireService(stateServices()->measureSketchDimension,
                                                       "measureSketchDimension")(temporary, measured, tolerance);
    result.measuringFrame = frame;
    return result;
}

}  // namespace morvi::document
