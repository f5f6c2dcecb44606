#include "document/sketch/spatial/spatial_queries.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "document/sketch/conversion/projection_rebuild.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial_entity_curve.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

namespace {

using geometry::Point3;
using geometry::Vector3;

std::optional<std::size_t> entityIndex(const SketchFeature& sketch, const SketchEntityId& id) {
    for (std::size_t i = 0; i < sketch.entities.size(); ++i) {
        if (sketchEntityId(sketch.entities[i]) == id) return i;
    }
    return std::nullopt;
}

// The first derivative of a sketch spline at t: a spline of one degree less
// over the differences of its control points.
geometry::ParameterVector2 splineDerivative(const SketchSplineEntity& spline, double t) {
    const std::size_t n = spline.controls.size();
    const auto p = static_cast<std::size_t>(spline.degree);
    if (p < 1 || n < p + 1 || spline.knots.size() != n + p + 1)
        throw std::invalid_argument("Sketch spline is not well formed");
    std::vector<geometry::ParameterPoint2> differences;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double span = spline.knots[i + p + 1] - spline.knots[i + 1];
        const double factor = span > 0.0 ? static_cast<double>(p) / span : 0.0;
        differences.emplace_back(factor * (spline.controls[i + 1].u - spline.controls[i].u),
                                 factor * (spline.controls[i + 1].v - spline.controls[i].v));
    }
    const std::vector<double> knots(spline.knots.begin() + 1, spline.knots.end() - 1);
    const geometry::ParameterPoint2 d = evaluatePlanarSpline(static_cast<std::uint32_t>(p - 1), knots, differences, t);
    return {d.u, d.v};
}

// The 2-D end tangent of a planar entity (the solver's tangency reads the
// same): a line's end minus start, an arc's (-sin, cos) at its start angle or
// its start plus sweep, a spline's derivative at the ends of its range.
std::optional<geometry::ParameterVector2> planarEndTangent(const SketchEntity& entity, bool atStart) {
    if (const auto* line = std::get_if<SketchLineEntity>(&entity))
        return geometry::difference2d(line->end, line->start);
    if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) {
        const double angle = atStart ? arc->startAngle : arc->startAngle + arc->sweep;
        return geometry::ParameterVector2{-std::sin(angle), std::cos(angle)};
    }
    if (const auto* spline = std::get_if<SketchSplineEntity>(&entity)) {
        const geometry::ParameterVector2 d =
            splineDerivative(*spline, atStart ? spline->startParameter : spline->endParameter);
        (void)geometry::ParameterPoint2(d.u, d.v);  // refuses a tangent that is not finite
        return d;
    }
    return std::nullopt;
}

}  // namespace

bool isCoordinateReference(const SketchSelectionReference& member) noexcept {
    return member.external && member.external->kind >= coordinateOriginKind &&
           member.external->kind <= coordinateAxis3Kind;
}

bool isCoordinateOrigin(const SketchSelectionReference& member) noexcept {
    return member.external && member.external->kind == coordinateOriginKind;
}

bool isEntityPoint(const SketchSelectionReference& member) noexcept {
    return !member.external && member.part != SketchReferencePart::whole;
}

const SketchEntity& findSpatialEntity(const SketchFeature& sketch, const SketchEntityId& entity) {
    const SketchEntity* found = sketch.findEntity(entity);
    if (found == nullptr) throw std::invalid_argument("spatial_constraint_entity_missing");
    return *found;
}

Point3 spatialPointAt(const SketchFeature& sketch, const SketchEntityId& entity, double t) {
    return placedSpatialEntity(sketch, findSpatialEntity(sketch, entity)).pointAt(t);
}

Point3 spatialEntityCentre(const SpatialEntityCurve& curve) {
    const geometry::ParameterPoint2* centre = nullptr;
    if (const auto* circle = std::get_if<SketchCircleEntity>(&curve.entity)) centre = &circle->centre;
    if (const auto* arc = std::get_if<SketchArcEntity>(&curve.entity)) centre = &arc->centre;
    if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&curve.entity)) centre = &ellipse->centre;
    if (centre == nullptr) throw std::invalid_argument("spatial_entity_has_no_center");
    return curve.frame.pointAt(centre->u, centre->v, 0.0);
}

double spatialEntityRadius(const SpatialEntityCurve& curve) {
    if (const auto* circle = std::get_if<SketchCircleEntity>(&curve.entity)) return circle->radius;
    if (const auto* arc = std::get_if<SketchArcEntity>(&curve.entity)) return arc->radius;
    throw std::invalid_argument("radius_requires_circle");
}

std::optional<Vector3> coordinateAxisDirection(const SketchSelectionReference& member) {
    if (!isCoordinateReference(member) || isCoordinateOrigin(member)) return std::nullopt;
    switch (member.external->kind - coordinateAxis1Kind) {
        case 0:
            return Vector3(1, 0, 0);
        case 1:
            return Vector3(0, 1, 0);
        default:
            return Vector3(0, 0, 1);
    }
}

std::optional<SpatialLine> memberLine(const SketchFeature& sketch, const SketchSelectionReference& member) {
    if (const std::optional<Vector3> axis = coordinateAxisDirection(member)) return SpatialLine{Point3(0, 0, 0), *axis};
    if (member.external || member.part != SketchReferencePart::whole) return std::nullopt;
    const SketchEntity* entity = sketch.findEntity(member.entity);
    if (entity == nullptr || !std::holds_alternative<SketchLineEntity>(*entity)) return std::nullopt;
    const SpatialEntityCurve curve = placedSpatialEntity(sketch, *entity);
    const Point3 start = curve.pointAt(0.0);
    const Vector3 d = curve.pointAt(1.0) - start;
    return SpatialLine{start, d / d.length()};
}

std::optional<Point3> spatialEndpointPosition(const SketchFeature& sketch, const SketchSelectionReference& member) {
    if (member.external) {
        if (isCoordinateOrigin(member)) return Point3(0, 0, 0);
        return std::nullopt;
    }
    try {
        const SpatialEntityCurve curve = placedSpatialEntity(sketch, findSpatialEntity(sketch, member.entity));
        switch (member.part) {
            case SketchReferencePart::centre:
                return spatialEntityCentre(curve);
            case SketchReferencePart::controlPoint: {
                const auto& spline = std::get<SketchSplineEntity>(curve.entity);
                const geometry::ParameterPoint2& control = spline.controls.at(member.controlIndex);
                const double w = curve.normalControls.empty() ? 0.0 : curve.normalControls.at(member.controlIndex);
                return curve.frame.pointAt(control.u, control.v, w);
            }
            case SketchReferencePart::whole:
                if (!std::holds_alternative<SketchPointEntity>(curve.entity)) return std::nullopt;
                break;
            default:
                if (std::holds_alternative<SketchCircleEntity>(curve.entity)) return spatialEntityCentre(curve);
                break;
        }
        const SketchParameterRange range = sketchEntityDomain(curve.entity);
        return curve.pointAt(member.part == SketchReferencePart::end ? range.end : range.start);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Vector3> spatialEndTangent(const SketchFeature& sketch, const SketchEntityId& entity, bool atStart) {
    const SpatialEntityCurve curve = placedSpatialEntity(sketch, findSpatialEntity(sketch, entity));
    const std::optional<geometry::ParameterVector2> planar = planarEndTangent(curve.entity, atStart);
    if (!planar) return std::nullopt;
    double dw = 0.0;
    if (const auto* spline = std::get_if<SketchSplineEntity>(&curve.entity);
        spline != nullptr && !curve.normalControls.empty()) {
        SketchSplineEntity heights = *spline;
        for (std::size_t i = 0; i < heights.controls.size(); ++i)
            heights.controls[i] = geometry::ParameterPoint2(curve.normalControls.at(i), 0.0);
        dw = planarEndTangent(heights, atStart)->u;
    }
    return curve.frame.xDirection().vector() * planar->u + curve.frame.yDirection().vector() * planar->v +
           curve.frame.axis().vector() * dw;
}

void storePlacedEntity(SketchFeature& sketch, std::size_t index, const SpatialEntityCurve& curve) {
    const SketchEntityId id = sketchEntityId(sketch.entities.at(index));
    if (findSpatialPlacement(sketch, id) == nullptr) throw std::invalid_argument("spatial_entity_placement_missing");
    sketch.entities[index] = curve.entity;
    sketch.storeSpatialPlacement(id, curve);
}

bool moveSpatialPoint(SketchFeature& sketch, const SketchSelectionReference& member, const Point3& target) {
    try {
        const std::optional<Point3> current = spatialEndpointPosition(sketch, member);
        if (!current || member.external) return false;
        const std::optional<std::size_t> index = entityIndex(sketch, member.entity);
        if (!index) return false;
        SpatialEntityCurve curve = placedSpatialEntity(sketch, sketch.entities[*index]);
        if (const auto* line = std::get_if<SketchLineEntity>(&curve.entity)) {
            const bool end = member.part == SketchReferencePart::end;
            const Point3 start = end ? curve.pointAt(0.0) : target;
            const Point3 finish = end ? target : curve.pointAt(1.0);
            SpatialEntityCurve rebuilt = constructSpatialPrimitive(SketchPrimitiveKind::line, {start, finish},
                                                                   curve.frame, 0, line->construction, 1e-9)
                                             .front();
            std::get<SketchLineEntity>(rebuilt.entity).id = line->id;
            curve = std::move(rebuilt);
        } else if (auto* spline = std::get_if<SketchSplineEntity>(&curve.entity);
                   spline != nullptr &&
                   (spline->drivenByEquations || member.part == SketchReferencePart::controlPoint)) {
            if (spline->drivenByEquations) return false;
            const Point3 local = curve.frame.toTransform().inverse().applyToPoint(target);
            spline->controls.at(member.controlIndex) = geometry::ParameterPoint2(local.x(), local.y());
            if (curve.normalControls.empty()) curve.normalControls.assign(spline->controls.size(), 0.0);
            curve.normalControls.at(member.controlIndex) = local.z();
        } else {
            curve.frame = geometry::AxisPlacement3(curve.frame.origin() + (target - *current), curve.frame.axis(),
                                                   curve.frame.xDirection());
        }
        storePlacedEntity(sketch, *index, curve);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace morvi::document
