#pragma once

// A 3-D sketch built entity by entity from placed curves, and the members
// that relations and dimensions name.

#include <cstdint>
#include <vector>

#include "document/records/world_frame.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_primitive.h"
#include "document/sketch/spatial/spatial_queries.h"
#include "document/sketch/spatial_entity_curve.h"

namespace morvi::document::testing {

inline geometry::AxisPlacement3 frameAt(geometry::Point3 origin, geometry::Vector3 axis, geometry::Vector3 reference) {
    return geometry::AxisPlacement3(origin, geometry::Direction3(axis), geometry::Direction3(reference));
}

// A frame tilted off every axis, so that no coordinate of a placed entity
// comes out right by accident.
inline const geometry::AxisPlacement3& leaningFrame() {
    static const geometry::AxisPlacement3 frame = frameAt({1, 2, 3}, {0.3, -0.4, 1}, {1, 0.2, 0});
    return frame;
}

// The spline a person draws through these controls.
inline SketchSplineEntity drawnSpline(std::vector<geometry::ParameterPoint2> controls) {
    return std::get<SketchSplineEntity>(
        buildSketchPrimitive(SketchPrimitiveKind::spline, controls, 0, false, 1e-9).front());
}

class SpatialSketch {
public:
    SketchFeature sketch;

    SpatialSketch() {
        sketch.header.id = FeatureId(5, 1);
        sketch.header.kind = FeatureKind::sketch;
        sketch.header.parameterSchema = 26;
        sketch.sketchKind = SketchKind::spatial;
        sketch.support = CoordinateSystemSupport{FeatureId(5, 2)};
    }

    SketchEntityId add(SpatialEntityCurve curve) {
        const SketchEntityId id(5, next_++);
        std::visit([&](auto& alternative) { alternative.id = id; }, curve.entity);
        sketch.entities.push_back(curve.entity);
        sketch.storeSpatialPlacement(id, std::move(curve));
        return id;
    }
    SketchEntityId line(geometry::Point3 a, geometry::Point3 b) {
        return add(constructSpatialPrimitive(SketchPrimitiveKind::line, {a, b}, worldFrame(), 0, false, 1e-9).front());
    }
    SketchEntityId point(geometry::Point3 p) {
        return add(constructSpatialPrimitive(SketchPrimitiveKind::point, {p}, worldFrame(), 0, false, 1e-9).front());
    }
    SketchEntityId circle(const geometry::AxisPlacement3& frame, double radius) {
        return add({SketchCircleEntity{{}, {0, 0}, radius, false}, frame, {}, {}});
    }
    SketchEntityId arc(const geometry::AxisPlacement3& frame, double radius, double start, double sweep) {
        return add({SketchArcEntity{{}, {0, 0}, radius, start, sweep, false}, frame, {}, {}});
    }
    SketchEntityId ellipse(const geometry::AxisPlacement3& frame, double major, double minor, double start,
                           double end) {
        return add({SketchEllipseEntity{{}, {0, 0}, {1, 0}, major, minor, false, start, end}, frame, {}, {}});
    }
    SketchEntityId spline(const geometry::AxisPlacement3& frame, std::vector<geometry::ParameterPoint2> controls,
                          std::vector<double> heights, bool driven = false) {
        SketchSplineEntity entity = drawnSpline(std::move(controls));
        entity.drivenByEquations = driven;
        return add({entity, frame, std::move(heights), {}});
    }

    [[nodiscard]] SpatialEntityCurve placed(const SketchEntityId& id) const {
        return placedSpatialEntity(sketch, *sketch.findEntity(id));
    }

private:
    std::uint64_t next_ = 100;
};

inline SketchSelectionReference member(const SketchEntityId& id, SketchReferencePart part = SketchReferencePart::whole,
                                       std::uint32_t index = 0) {
    SketchSelectionReference reference;
    reference.entity = id;
    reference.part = part;
    reference.controlIndex = index;
    return reference;
}

// 9 the origin, 10 to 12 the axes of the sketch's own coordinate system
// (feature 5:2); an axis carries its second position.
inline SketchSelectionReference coordinate(std::uint8_t kind) {
    SketchSelectionReference reference;
    reference.external = ExternalSketchReference{};
    reference.external->kind = kind;
    reference.external->entity = EntityId(5, 2);
    if (kind != coordinateOriginKind) reference.external->secondPoint = std::pair{1.0, 0.0};
    return reference;
}

// A relation of the kind between the members, with an identity of its own.
inline SketchConstraint spatialRelation(SketchConstraintKind kind, std::vector<SketchSelectionReference> members,
                                        double parameter = 0.0) {
    static std::uint64_t next = 700;
    SketchConstraint relation;
    relation.id = SketchConstraintId(5, next++);
    relation.kind = kind;
    relation.members = std::move(members);
    relation.parameter = parameter;
    return relation;
}

}  // namespace morvi::document::testing
