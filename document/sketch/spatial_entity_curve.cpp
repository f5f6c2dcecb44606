#include "document/sketch/spatial_entity_curve.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

namespace {

using geometry::Point3;
using geometry::Vector3;

geometry::Point3 framePoint(const geometry::AxisPlacement3& frame, double u, double v, double h) {
    return frame.origin() + frame.xDirection().vector() * u + frame.yDirection().vector() * v +
           frame.axis().vector() * h;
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

}  // namespace morvi::document
