#include "document/refresh/fixed_constraint_anchors.h"

#include <cmath>
#include <stdexcept>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial/spatial_queries.h"
#include "document/sketch/spatial_entity_curve.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

// The plane points a whole entity holds, in its own coordinates.
std::vector<ParameterPoint2> heldPlanePoints(const SketchEntity& entity) {
    const auto around = [](const ParameterPoint2& c, double r, double angle) {
        return ParameterPoint2(c.u + r * std::cos(angle), c.v + r * std::sin(angle));
    };
    switch (entity.index()) {
        case 0: {
            const auto& line = std::get<SketchLineEntity>(entity);
            return {line.start, line.end};
        }
        case 1: {
            const auto& circle = std::get<SketchCircleEntity>(entity);
            return {circle.centre, ParameterPoint2(circle.centre.u + circle.radius, circle.centre.v),
                    ParameterPoint2(circle.centre.u, circle.centre.v + circle.radius)};
        }
        case 2:
            return {std::get<SketchPointEntity>(entity).position};
        case 3: {
            const auto& arc = std::get<SketchArcEntity>(entity);
            return {arc.centre, around(arc.centre, arc.radius, arc.startAngle),
                    around(arc.centre, arc.radius, arc.startAngle + arc.sweep / 2.0),
                    around(arc.centre, arc.radius, arc.startAngle + arc.sweep)};
        }
        case 4: {
            const auto& e = std::get<SketchEllipseEntity>(entity);
            const geometry::ParameterVector2 d = e.majorDirection;
            return {e.centre, ParameterPoint2(e.centre.u + e.majorRadius * d.u, e.centre.v + e.majorRadius * d.v),
                    ParameterPoint2(e.centre.u - e.minorRadius * d.v, e.centre.v + e.minorRadius * d.u)};
        }
        default:
            return std::get<SketchSplineEntity>(entity).controls;
    }
}

// The planar position of a point member: a control point, a centre, or an
// end of the entity.
std::optional<ParameterPoint2> planarPoint(const SketchFeature& sketch, const SketchSelectionReference& member,
                                           const SketchEntity& entity) {
    if (member.part == SketchReferencePart::controlPoint) {
        const auto* spline = std::get_if<SketchSplineEntity>(&entity);
        if (spline == nullptr || member.controlIndex >= spline->controls.size()) return std::nullopt;
        return spline->controls[member.controlIndex];
    }
    if (member.part == SketchReferencePart::centre) {
        if (const auto* circle = std::get_if<SketchCircleEntity>(&entity)) return circle->centre;
        if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) return arc->centre;
        if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&entity)) return ellipse->centre;
        return std::nullopt;
    }
    return sketchEndpointPosition(
        sketch, {member.entity, static_cast<std::uint8_t>(member.part == SketchReferencePart::start ? 1 : 2)});
}

}  // namespace

std::vector<Point3> fixedEntityPositions(const SketchFeature& sketch, const SketchSelectionReference& member) {
    const SketchEntity* entity = member.external ? nullptr : sketch.findEntity(member.entity);
    if (entity == nullptr) throw std::invalid_argument("Fixed entity is missing");
    if (member.part != SketchReferencePart::whole) {
        if (sketch.isSpatial()) {
            const std::optional<Point3> point = spatialEndpointPosition(sketch, member);
            if (!point) throw std::invalid_argument("Fixed point is unavailable");
            return {*point};
        }
        const std::optional<ParameterPoint2> point = planarPoint(sketch, member, *entity);
        if (!point) throw std::invalid_argument("Fixed point is unavailable");
        return {Point3(point->u, point->v, 0.0)};
    }
    const std::vector<ParameterPoint2> plane = heldPlanePoints(*entity);
    std::vector<Point3> positions;
    if (!sketch.isSpatial()) {
        for (const ParameterPoint2& p : plane) positions.emplace_back(p.u, p.v, 0.0);
        return positions;
    }
    const SpatialEntityCurve curve = placedSpatialEntity(sketch, *entity);
    const geometry::Transform3 toSketch = curve.frame.toTransform();
    const bool spline = std::holds_alternative<SketchSplineEntity>(*entity);
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const double height = spline && i < curve.normalControls.size() ? curve.normalControls[i] : 0.0;
        positions.push_back(toSketch.applyToPoint(Point3(plane[i].u, plane[i].v, height)));
    }
    return positions;
}

void fixedConstraintAnchors(const SketchFeature& sketch, const SketchConstraint& relation, double scale,
                            std::vector<double>& residuals) {
    if (relation.members.size() != 1) throw std::invalid_argument("Invalid fixed constraint arity");
    const SketchSelectionReference& member = relation.members.front();
    const std::vector<Point3> positions = fixedEntityPositions(sketch, member);
    const std::vector<Point3>& anchors = relation.anchors;
    if (positions.size() != anchors.size() || anchors.empty() || anchors.size() > 512)
        throw std::invalid_argument("Invalid fixed anchors");
    const bool spatial = sketch.isSpatial();
    const auto append = [&](const Vector3& w) {
        residuals.push_back(geometry::checkedValue(w.x()));
        residuals.push_back(geometry::checkedValue(w.y()));
        if (spatial) residuals.push_back(geometry::checkedValue(w.z()));
    };
    const SketchEntity* entity = sketch.findEntity(member.entity);
    if (member.part == SketchReferencePart::whole && std::holds_alternative<SketchLineEntity>(*entity)) {
        const Vector3 d = anchors[1] - anchors[0];
        const double length = d.length();
        if (!(length > 0.0)) throw std::invalid_argument("Invalid fixed line support");
        const Vector3 u = d / length;
        for (const Point3& p : positions) {
            const Vector3 w = (p - anchors[0]) / scale;
            append(w - u * geometry::dot(w, u));
        }
        return;
    }
    for (std::size_t i = 0; i < positions.size(); ++i) append((positions[i] - anchors[i]) / scale);
}

}  // namespace morvi::document
