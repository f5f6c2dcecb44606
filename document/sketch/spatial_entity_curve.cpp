#include "document/sketch/spatial_entity_curve.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/spatial_equations.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

namespace {

using geometry::Point3;
using geometry::Vector3;

geometry::Point3 framePoint(const geometry::AxisPlacement3& frame, double u, double v, double h) {
    return frame.origin() + frame.xDirection().vector() * u + frame.yDirection().vector() * v +
           frame.axis().vector() * h;
}

// The bar the solver accepts a residual at (it measures lengths in units of
// its scale).
constexpr double placementResidualBar = 1e-8;

[[noreturn]] void refusePlacements(const char* code) { throw std::invalid_argument(code); }

// The relations of a 3-D sketch hold as the solver would judge them: at its
// length scale and its bar, so that what it accepts as solved passes here
// whatever the sketch's size; a residual that is not a number fails.
void requireSpatialRelationsSatisfied(const SketchFeature& sketch) {
    double scale = 1.0;
    try {
        scale = sketch_solver::Problem(sketch).scale;
    } catch (const std::exception&) {
        // An entity without a placement: its own check below names it.
    }
    std::vector<double> residuals;
    if (!buildSpatialEquations(sketch, scale, residuals, nullptr))
        refusePlacements("invalid_spatial_constraint_geometry");
    for (double r : residuals) {
        if (!(std::fabs(r) <= placementResidualBar)) refusePlacements("unsatisfied_spatial_constraint");
    }
}

}  // namespace

Point3 SpatialEntityCurve::pointAt(double t) const {
    if (std::holds_alternative<SketchLineEntity>(entity) && lineEnds.size() == 2) {
        if (t == 0.0) return lineEnds[0];
        if (t == 1.0) return lineEnds[1];
    }
    const geometry::ParameterPoint2 local = sketchEntityPoint(entity, t);
    double h = 0.0;
    if (!normalControls.empty()) {
        const auto* spline = std::get_if<SketchSplineEntity>(&entity);
        if (spline == nullptr || spline->controls.size() != normalControls.size())
            throw std::invalid_argument("spatial_spline_control_count");
        const std::optional<double> height = splineScalarAt(*spline, normalControls, t);
        if (!height) throw std::invalid_argument("spatial_spline_control_count");
        h = *height;
    }
    geometry::requireFinite(local.u, local.v, h);
    return framePoint(frame, local.u, local.v, h);
}

void SpatialEntityCurve::validate(double tolerance) const {
    if (!std::isfinite(tolerance) || !(tolerance > 0.0)) throw std::invalid_argument("invalid_spatial_tolerance");
    validateSketchEntity(entity, tolerance);
    if (!normalControls.empty()) {
        const auto* spline = std::get_if<SketchSplineEntity>(&entity);
        bool valid = spline != nullptr && spline->controls.size() == normalControls.size();
        for (double h : normalControls) valid = valid && std::isfinite(h);
        if (!valid) throw std::invalid_argument("invalid_spatial_normal_controls");
    }
    const SketchParameterRange range = sketchEntityDomain(entity);
    (void)pointAt(range.start);
    (void)pointAt(range.end);
}

SpatialEntityCurve placedSpatialEntity(const SketchFeature& sketch, const SketchEntity& entity) {
    const SpatialPlacement* placement = findSpatialPlacement(sketch, sketchEntityId(entity));
    if (placement == nullptr) throw std::invalid_argument("spatial_entity_placement_missing");
    return SpatialEntityCurve{entity, placement->frame, placement->offsets, placement->lineEnds};
}

geometry::AxisPlacement3 spatialLineFrame(const Point3& start, const Point3& end,
                                          const geometry::AxisPlacement3& constructionFrame, double tolerance) {
    const Vector3 d = end - start;
    const double length = d.length();
    if (tolerance >= length) throw std::invalid_argument("zero_length_spatial_line");
    const Vector3 x = d / length;
    const Vector3 axis = constructionFrame.axis().vector();
    Vector3 n = axis - x * geometry::dot(x, axis);
    if (n.length() <= 1e-10) {
        const Vector3 reference = constructionFrame.xDirection().vector();
        n = reference - x * geometry::dot(x, reference);
    }
    return geometry::AxisPlacement3(start, geometry::Direction3(n), geometry::Direction3(x));
}

std::vector<SpatialEntityCurve> constructSpatialPrimitive(SketchPrimitiveKind kind, const std::vector<Point3>& points,
                                                          const geometry::AxisPlacement3& constructionFrame,
                                                          std::uint32_t sides, bool construction, double tolerance,
                                                          const SketchArcOptions& options) {
    if (points.empty() || !std::isfinite(tolerance) || !(tolerance > 0.0))
        throw std::invalid_argument("invalid_spatial_construction_points");
    std::vector<SpatialEntityCurve> curves;
    if (kind == SketchPrimitiveKind::line) {
        if (points.size() < 2) throw std::invalid_argument("spatial_line_requires_two_points");
        for (std::size_t i = 1; i < points.size(); ++i) {
            const geometry::AxisPlacement3 frame =
                spatialLineFrame(points[i - 1], points[i], constructionFrame, tolerance);
            const double length = (points[i] - points[i - 1]).length();
            curves.push_back(
                {SketchLineEntity{{}, {0.0, 0.0}, {length, 0.0}, construction}, frame, {}, {points[i - 1], points[i]}});
        }
    } else {
        const geometry::Transform3 toLocal = constructionFrame.toTransform().inverse();
        std::vector<geometry::ParameterPoint2> local;
        std::vector<double> heights;
        const bool freeHeights = kind == SketchPrimitiveKind::spline || kind == SketchPrimitiveKind::bezier ||
                                 kind == SketchPrimitiveKind::point;
        for (const Point3& point : points) {
            const Point3 mapped = toLocal.applyToPoint(point);
            if (!freeHeights && std::fabs(mapped.z()) > tolerance)
                throw std::invalid_argument("spatial_primitive_requires_coplanar_points");
            local.emplace_back(mapped.x(), mapped.y());
            heights.push_back(mapped.z());
        }
        if (kind == SketchPrimitiveKind::point) {
            if (points.size() != 1) throw std::invalid_argument("point_requires_one_position");
            curves.push_back(
                {SketchPointEntity{{}, {0.0, 0.0}, construction},
                 geometry::AxisPlacement3(points[0], constructionFrame.axis(), constructionFrame.xDirection()),
                 {},
                 {}});
        } else {
            const bool spline = kind == SketchPrimitiveKind::spline || kind == SketchPrimitiveKind::bezier;
            for (SketchEntity& entity : buildSketchPrimitive(kind, local, sides, construction, tolerance, options))
                curves.push_back({std::move(entity), constructionFrame, spline ? heights : std::vector<double>{}, {}});
        }
    }
    for (const SpatialEntityCurve& curve : curves) curve.validate(tolerance);
    return curves;
}

void SketchFeature::storeSpatialPlacement(const SketchEntityId& id, SpatialEntityCurve curve) {
    if (header.parameterSchema < 26 || !std::holds_alternative<SketchLineEntity>(curve.entity)) {
        curve.lineEnds.clear();
    } else if (curve.lineEnds.size() != 2) {
        curve.lineEnds.clear();
        std::vector<Point3> ends{curve.pointAt(0.0), curve.pointAt(1.0)};
        curve.lineEnds = std::move(ends);
    }
    for (SpatialPlacement& placement : spatialPlacements) {
        if (placement.entity != id) continue;
        placement.frame = curve.frame;
        placement.offsets = std::move(curve.normalControls);
        placement.lineEnds = std::move(curve.lineEnds);
        return;
    }
    spatialPlacements.push_back({id, curve.frame, std::move(curve.normalControls), std::move(curve.lineEnds)});
}

void SketchFeature::validateSpatialPlacements(double tolerance) const {
    const std::uint16_t schema = header.parameterSchema;
    if (sketchKind == SketchKind::planar) {
        if (!spatialPlacements.empty()) refusePlacements("planar_sketch_has_spatial_placements");
        return;
    }
    if (spatialPlacements.size() != entities.size()) refusePlacements("spatial_placement_count_mismatch");
    if (schema < 14) refusePlacements("spatial_sketch_requires_spatial_schema");
    for (const SketchConstraintEntry& entry : constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        if (relation != nullptr && (relation->frame || relation->snap) && schema < 15)
            refusePlacements("spatial_constraint_requires_schema_15");
    }
    for (const SketchConstraintEntry& entry : constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        if (relation != nullptr && relation->snap && relation->snap->kind >= 9 && schema < 16)
            refusePlacements("coordinate_snap_requires_schema_16");
    }
    requireSpatialRelationsSatisfied(*this);
    std::set<SketchEntityId> seen;
    for (const SpatialPlacement& placement : spatialPlacements) {
        if (placement.entity.namespaceWord() == 0 || placement.entity.value() == 0 ||
            !seen.insert(placement.entity).second)
            refusePlacements("invalid_spatial_placement_identity");
    }
    for (const SketchEntity& entity : entities) {
        SpatialEntityCurve curve = placedSpatialEntity(*this, entity);
        const bool line = std::holds_alternative<SketchLineEntity>(entity);
        const std::size_t expected = schema >= 26 && line ? 2 : 0;
        if (curve.lineEnds.size() != expected) refusePlacements("invalid_spatial_line_ends");
        if (expected == 0) continue;
        const std::vector<Point3> stored = std::move(curve.lineEnds);
        curve.lineEnds.clear();
        for (std::size_t i = 0; i < 2; ++i) {
            const Point3 framed = curve.pointAt(static_cast<double>(i));
            if (!((stored[i] - framed).length() <= tolerance)) refusePlacements("invalid_spatial_line_ends");
        }
    }
    for (const SketchEntity& entity : entities) placedSpatialEntity(*this, entity).validate(tolerance);
}

void SketchFeature::refreshSpatialLineEnds() {
    if (sketchKind != SketchKind::spatial || header.parameterSchema < 26) return;
    for (const SketchEntity& entity : entities) {
        if (!std::holds_alternative<SketchLineEntity>(entity)) continue;
        storeSpatialPlacement(sketchEntityId(entity), placedSpatialEntity(*this, entity));
    }
}

std::optional<geometry::ParameterVector2> tangentArcStartDirection(const SketchFeature& sketch,
                                                                   const SketchEndpointReference& endpoint,
                                                                   const Point3& point,
                                                                   const geometry::AxisPlacement3& plane,
                                                                   double tolerance) {
    if (endpoint.end != 1 && endpoint.end != 2) return std::nullopt;
    const SketchEntity* entity = sketch.findEntity(endpoint.entity);
    if (entity == nullptr) return std::nullopt;
    const bool atStart = endpoint.end == 1;
    SpatialEntityCurve curve{
        *entity,
        geometry::AxisPlacement3(Point3(0, 0, 0), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0)),
        {},
        {}};
    if (sketch.sketchKind == SketchKind::spatial) {
        if (findSpatialPlacement(sketch, endpoint.entity) == nullptr) return std::nullopt;
        curve = placedSpatialEntity(sketch, *entity);
    }
    const SketchParameterRange range = sketchEntityDomain(*entity);
    const double t = atStart ? range.start : range.end;
    if (!((curve.pointAt(t) - point).length() <= tolerance)) return std::nullopt;
    double du = 0.0;
    double dv = 0.0;
    if (const auto* line = std::get_if<SketchLineEntity>(entity)) {
        du = line->end.u - line->start.u;
        dv = line->end.v - line->start.v;
        if (!(std::hypot(du, dv) > tolerance)) return std::nullopt;
    } else if (const auto* arc = std::get_if<SketchArcEntity>(entity)) {
        const double k = arc->sweep >= 0.0 ? 1.0 : -1.0;
        du = -k * std::sin(t);
        dv = k * std::cos(t);
    } else {
        return std::nullopt;
    }
    if (atStart) {
        du = -du;
        dv = -dv;
    }
    const double length = std::hypot(du, dv);
    const Vector3 local(du / length, dv / length, 0.0);
    const Vector3 model = curve.frame.toTransform().applyToVector(local);
    const Vector3 inPlane = plane.toTransform().inverse().applyToVector(model);
    const double across = std::hypot(inPlane.x(), inPlane.y());
    if (!(std::fabs(inPlane.z()) <= 1e-10) || !(across > 1e-12)) return std::nullopt;
    return geometry::ParameterVector2{inPlane.x() / across, inPlane.y() / across};
}

}  // namespace morvi::document
