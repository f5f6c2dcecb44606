#include "document/refresh/fixed_constraint_anchors.h"

#include <cmath>
#include <stdexcept>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_reference_points.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

constexpr std::size_t maximumAnchors = 512;

// Maps plane points of one entity into the sketch's 3-D coordinates.
struct PlaneMap {
    const SpatialPlacement* placement = nullptr;  // none in a planar sketch

    [[nodiscard]] Point3 operator()(const ParameterPoint2& p, double height = 0.0) const {
        if (placement == nullptr) return Point3(p.u, p.v, 0.0);
        const geometry::AxisPlacement3& frame = placement->frame;
        return frame.origin() + frame.xDirection().vector() * p.u + frame.yDirection().vector() * p.v +
               frame.axis().vector() * height;
    }
};

ParameterPoint2 offset(const ParameterPoint2& centre, double du, double dv) {
    return ParameterPoint2(centre.u + du, centre.v + dv);
}

std::vector<Point3> wholeEntityPositions(const SketchEntity& entity, const PlaneMap& map) {
    switch (entity.index()) {
        case 0: {
            const auto& line = std::get<SketchLineEntity>(entity);
            if (map.placement != nullptr && map.placement->lineEnds.size() == 2) return map.placement->lineEnds;
            return {map(line.start), map(line.end)};
        }
        case 1: {
            const auto& circle = std::get<SketchCircleEntity>(entity);
            return {map(circle.centre), map(offset(circle.centre, circle.radius, 0.0)),
                    map(offset(circle.centre, 0.0, circle.radius))};
        }
        case 2:
            return {map(std::get<SketchPointEntity>(entity).position)};
        case 3: {
            const auto& arc = std::get<SketchArcEntity>(entity);
            return {map(arc.centre), map(sketchEntityPoint(entity, arc.startAngle)),
                    map(sketchEntityPoint(entity, arc.startAngle + arc.sweep / 2.0)),
                    map(sketchEntityPoint(entity, arc.startAngle + arc.sweep))};
        }
        case 4: {
            const auto& ellipse = std::get<SketchEllipseEntity>(entity);
            const geometry::ParameterVector2& d = ellipse.majorDirection;
            return {map(ellipse.centre),
                    map(offset(ellipse.centre, ellipse.majorRadius * d.u, ellipse.majorRadius * d.v)),
                    map(offset(ellipse.centre, -ellipse.minorRadius * d.v, ellipse.minorRadius * d.u))};
        }
        default: {
            const auto& spline = std::get<SketchSplineEntity>(entity);
            std::vector<Point3> positions;
            positions.reserve(spline.controls.size());
            for (std::size_t i = 0; i < spline.controls.size(); ++i) {
                const bool lifted = map.placement != nullptr && map.placement->offsets.size() == spline.controls.size();
                positions.push_back(map(spline.controls[i], lifted ? map.placement->offsets[i] : 0.0));
            }
            return positions;
        }
    }
}

std::optional<Point3> spatialPointPosition(const SketchFeature& sketch, const SketchEntity& entity,
                                           const SketchSelectionReference& member, const PlaneMap& map) {
    if (member.part == SketchReferencePart::start || member.part == SketchReferencePart::end)
        return spatialEndpointPosition(
            sketch, SketchEndpointReference{
                        member.entity, member.part == SketchReferencePart::start ? std::uint8_t{1} : std::uint8_t{2}});
    const std::optional<ParameterPoint2> local = entityReferencePoint(entity, member);
    if (!local) return std::nullopt;
    double height = 0.0;
    if (member.part == SketchReferencePart::controlPoint && map.placement != nullptr &&
        member.controlIndex < map.placement->offsets.size())
        height = map.placement->offsets[member.controlIndex];
    return map(*local, height);
}

Vector3 scaledDifference(const Point3& a, const Point3& b, double scale) { return (a - b) / scale; }

}  // namespace

std::vector<Point3> fixedEntityPositions(const SketchFeature& sketch, const SketchSelectionReference& member) {
    return fixedEntityPositions(sketch, member, SketchEntityLookup::searching(sketch));
}

std::vector<Point3> fixedEntityPositions(const SketchFeature& sketch, const SketchSelectionReference& member,
                                         const SketchEntityLookup& lookup) {
    const SketchEntity* entity = lookup(member.entity);
    if (entity == nullptr) throw std::invalid_argument("Fixed entity is missing");
    PlaneMap map;
    if (sketch.isSpatial()) {
        map.placement = findSpatialPlacement(sketch, member.entity);
        if (map.placement == nullptr) throw std::invalid_argument("Fixed entity is missing");
    }
    if (member.part == SketchReferencePart::whole) return wholeEntityPositions(*entity, map);
    const std::optional<Point3> point =
        sketch.isSpatial() ? spatialPointPosition(sketch, *entity, member, map) : [&]() -> std::optional<Point3> {
        const std::optional<ParameterPoint2> local = entityReferencePoint(*entity, member);
        if (!local) return std::nullopt;
        return map(*local);
    }();
    if (!point) throw std::invalid_argument("Fixed point is unavailable");
    return {*point};
}

void fixedConstraintAnchors(const SketchFeature& sketch, const SketchConstraint& relation, double scale,
                            std::vector<double>& residuals) {
    fixedConstraintAnchors(sketch, relation, scale, residuals, SketchEntityLookup::searching(sketch));
}

void fixedConstraintAnchors(const SketchFeature& sketch, const SketchConstraint& relation, double scale,
                            std::vector<double>& residuals, const SketchEntityLookup& lookup) {
    if (relation.members.size() != 1) throw std::invalid_argument("Invalid fixed constraint arity");
    const std::vector<Point3> positions = fixedEntityPositions(sketch, relation.members.front(), lookup);
    const std::vector<Point3>& anchors = relation.anchors;
    if (positions.size() != anchors.size() || positions.empty() || positions.size() > maximumAnchors)
        throw std::invalid_argument("Invalid fixed anchors");
    const bool spatial = sketch.isSpatial();
    auto append = [&](const Vector3& w) {
        residuals.push_back(w.x());
        residuals.push_back(w.y());
        if (spatial) residuals.push_back(w.z());
    };
    const SketchEntity* entity = lookup(relation.members.front().entity);
    const bool wholeLine = relation.members.front().part == SketchReferencePart::whole && entity != nullptr &&
                           std::holds_alternative<SketchLineEntity>(*entity);
    if (!wholeLine) {
        for (std::size_t i = 0; i < positions.size(); ++i) append(scaledDifference(positions[i], anchors[i], scale));
        return;
    }
    const Vector3 support = anchors[1] - anchors[0];
    const double length = support.length();
    if (!(length > 0.0)) throw std::invalid_argument("Invalid fixed line support");
    const Vector3 along = support / length;
    for (const Point3& position : positions) {
        const Vector3 w = scaledDifference(position, anchors[0], scale);
        append(w - along * geometry::dot(w, along));
    }
}

}  // namespace morvi::document
