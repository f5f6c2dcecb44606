#include "document/measurement/sketch_part_geometry.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <variant>

#include "document/features/feature_record.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/profile_model_curves.h"
#include "document/state/document_state.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/transform3.h"

namespace morvi::measurement {
namespace {

constexpr const char* unsupportedCode = "measurement_unsupported";

MeasurementResult<SketchPartGeometry> pointResult(const geometry::Point3& p) {
    SketchPartGeometry g;
    g.point = p;
    return MeasurementResult<SketchPartGeometry>::success(std::move(g));
}

MeasurementResult<SketchPartGeometry> refusal(const char* message) {
    return MeasurementResult<SketchPartGeometry>::failure(unsupportedCode, message);
}

MeasurementResult<SketchPartGeometry> circleOrArc(const document::SketchEntity& entity,
                                                  const document::SketchEntityFrame& frame, SketchPointRole role) {
    const bool circle = std::holds_alternative<document::SketchCircleEntity>(entity);
    geometry::ParameterPoint2 centre2 = circle ? std::get<document::SketchCircleEntity>(entity).centre
                                               : std::get<document::SketchArcEntity>(entity).centre;
    const double r = circle ? std::get<document::SketchCircleEntity>(entity).radius
                            : std::get<document::SketchArcEntity>(entity).radius;
    const double cu = centre2.u;
    const double cv = centre2.v;
    const geometry::Point3 c = sketchPointToModel(frame, centre2);
    const geometry::Point3 xEnd = sketchPointToModel(frame, geometry::ParameterPoint2(cu + r, cv));
    const geometry::Point3 yEnd = sketchPointToModel(frame, geometry::ParameterPoint2(cu, cv + r));
    geometry::requireFinite(xEnd.x() - c.x(), xEnd.y() - c.y(), xEnd.z() - c.z());
    geometry::requireFinite(yEnd.x() - c.x(), yEnd.y() - c.y(), yEnd.z() - c.z());
    const geometry::Vector3 x = xEnd - c;
    const geometry::Vector3 y = yEnd - c;
    MeasuredArc arc;
    arc.centre = c;
    arc.radius = x.length();
    arc.xDirection = normalizedOrZero(x);
    arc.yDirection = normalizedOrZero(y);
    arc.normal = normalizedOrZero(geometry::cross(x, y));
    if (circle) {
        arc.startAngle = 0.0;
        arc.sweepAngle = 6.283185307179586;
        arc.closed = true;
    } else {
        const auto& a = std::get<document::SketchArcEntity>(entity);
        arc.startAngle = a.startAngle;
        arc.sweepAngle = a.sweep;
        arc.closed = false;
    }
    switch (role) {
        case SketchPointRole::whole: {
            SketchPartGeometry g;
            g.arc = arc;
            return MeasurementResult<SketchPartGeometry>::success(std::move(g));
        }
        case SketchPointRole::start:
        case SketchPointRole::end:
            if (circle) return refusal("A circle has no ends; pick the circle or its centre.");
            return pointResult(sketchPointToModel(
                frame, document::sketchEntityPoint(entity, role == SketchPointRole::start
                                                               ? arc.startAngle
                                                               : arc.startAngle + arc.sweepAngle)));
        case SketchPointRole::centre:
            return pointResult(c);
        default:
            return refusal("That part of the sketch entity is not measured.");
    }
}

}  // namespace

geometry::Point3 MeasuredArc::pointAt(double angle) const {
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const geometry::Vector3 offset = (xDirection * c + yDirection * s) * radius;
    return centre + offset;
}

geometry::Point3 sketchPointToModel(const document::SketchEntityFrame& frame, const geometry::ParameterPoint2& point) {
    if (!std::isfinite(point.u) || !std::isfinite(point.v))
        throw std::invalid_argument("Geometry coordinates must be finite");
    const geometry::Point3 onPlane(point.u, point.v, 0.0);
    if (frame.twoStep) return frame.twoStep->first.applyToPoint(frame.twoStep->second.applyToPoint(onPlane));
    return frame.toModel.applyToPoint(onPlane);
}

MeasurementResult<SketchPartGeometry> sketchEntityPartGeometry(const document::SketchFeature& sketch,
                                                               const document::SketchEntity& entity,
                                                               SketchPointRole role) {
    if (role == SketchPointRole::controlPoint) return refusal("A spline's control points are not measured.");
    const document::SketchEntityFrame frame = document::sketchEntityModelFrame(sketch, entity);
    if (const auto* point = std::get_if<document::SketchPointEntity>(&entity))
        return pointResult(sketchPointToModel(frame, point->position));
    if (std::holds_alternative<document::SketchLineEntity>(entity)) {
        const std::vector<topology::SplineRecord> pieces = document::profileModelCurves(entity, frame, 0.0, 1.0);
        if (pieces.empty() || pieces.front().controlPoints.empty())
            throw std::invalid_argument("Sketch line has no model curve");
        const geometry::Point3 start = pieces.front().controlPoints.front();
        const geometry::Point3 end = pieces.front().controlPoints.back();
        if (role == SketchPointRole::whole) {
            SketchPartGeometry g;
            g.segment = std::pair{start, end};
            return MeasurementResult<SketchPartGeometry>::success(std::move(g));
        }
        if (role == SketchPointRole::start) return pointResult(start);
        if (role == SketchPointRole::end) return pointResult(end);
        return refusal("A line has no centre; pick the line or one of its ends.");
    }
    if (std::holds_alternative<document::SketchCircleEntity>(entity) ||
        std::holds_alternative<document::SketchArcEntity>(entity))
        return circleOrArc(entity, frame, role);
    return refusal("A sketch's ellipses and splines are not measured; measure its points, lines, arcs and circles.");
}

MeasurementResult<SketchPartGeometry> sketchPartGeometry(const document::DocumentState& state,
                                                         const EntityReference& reference) {
    using Result = MeasurementResult<SketchPartGeometry>;
    if (reference.kind != EntityKind::sketch) return Result::failure("entity_not_found", "The entity is not a sketch entity.");
    const document::SketchFeature* sketch = nullptr;
    for (const document::FeatureRecord& record : state.features) {
        const auto* candidate = record.as<document::SketchFeature>();
        if (candidate != nullptr && candidate->identifiers == reference.sketch) {
            sketch = candidate;
            break;
        }
    }
    if (sketch == nullptr) return Result::failure("entity_not_found", "The sketch is not in the model.");
    if (!state.isFeatureActive(sketch->header.id))
        return Result::failure("entity_not_found",
                               "The sketch is rolled back or unavailable, so its entities are not measured.");
    if (!sketch->shown)
        return Result::failure("sketch_hidden", "The sketch is hidden; show it to measure its entities.");
    const document::SketchEntity* entity = nullptr;
    for (const document::SketchEntity& candidate : sketch->entities) {
        if (document::sketchEntityId(candidate) == reference.sketchEntity) {
            entity = &candidate;
            break;
        }
    }
    if (entity == nullptr) return Result::failure("entity_not_found", "The entity is not in the sketch.");
    try {
        return sketchEntityPartGeometry(*sketch, *entity, reference.sketchRole);
    } catch (const std::exception& error) {
        return Result::failure(unsupportedCode, std::string("The sketch entity could not be placed: ") + error.what());
    }
}

std::vector<Simplex> sketchPartSimplices(const SketchPartGeometry& geometry, double& chordDeviation) {
    chordDeviation = 0.0;
    if (geometry.point) return {pointSimplex(*geometry.point)};
    if (geometry.segment) return {segmentSimplex(geometry.segment->first, geometry.segment->second)};
    if (!geometry.arc) return {};
    const MeasuredArc& arc = *geometry.arc;
    const double tolerance = std::clamp(arc.radius * 1e-4, 1e-4, 0.05);
    const double halfStep = std::acos(1.0 - std::min(1.0, tolerance / std::max(arc.radius, 1e-300)));
    const double wanted = std::ceil(std::abs(arc.sweepAngle) / (2.0 * halfStep));
    const auto n = static_cast<std::size_t>(std::clamp(std::isfinite(wanted) ? wanted : 4096.0, 8.0, 4096.0));
    const double step = arc.sweepAngle / static_cast<double>(n);
    std::vector<Simplex> simplices;
    simplices.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        simplices.push_back(segmentSimplex(arc.pointAt(arc.startAngle + static_cast<double>(i) * step),
                                           arc.pointAt(arc.startAngle + static_cast<double>(i + 1) * step)));
    }
    chordDeviation = (1.0 - std::cos(std::abs(step) / 2.0)) * arc.radius;
    return simplices;
}

}  // namespace morvi::measurement
