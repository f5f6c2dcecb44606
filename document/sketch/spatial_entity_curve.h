#pragma once

// An entity of a 3-D sketch joined with its placement: the working value on
// which model-space points are evaluated, and the construction of placed
// entities from drawn 3-D points.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_primitive.h"
#include "document/sketch/sketch_references.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;

struct SpatialEntityCurve {
    SketchEntity entity;
    geometry::AxisPlacement3 frame;
    std::vector<double> normalControls;      // one height per spline control point, or empty
    std::vector<geometry::Point3> lineEnds;  // a line's exact start and end, or empty

    // origin + u xDirection + v yDirection + h axis at parameter t; a line's
    // stored ends at exactly 0 and 1. Throws "spatial_spline_control_count"
    // for heights that do not match the controls, "Geometry coordinates must
    // be finite" and the planar evaluation's own errors.
    [[nodiscard]] geometry::Point3 pointAt(double t) const;

    // Throws "invalid_spatial_tolerance", the planar validation's errors,
    // "invalid_spatial_normal_controls", or what evaluating the ends throws.
    void validate(double tolerance) const;

    friend bool operator==(const SpatialEntityCurve&, const SpatialEntityCurve&) = default;
};

// A copy of the entity with its placement; throws
// "spatial_entity_placement_missing" when the sketch has none for it.
[[nodiscard]] SpatialEntityCurve placedSpatialEntity(const SketchFeature& sketch, const SketchEntity& entity);

// The frame of a spatial line: origin at the start, x along the line, the
// axis the construction frame's axis (or, for a line along it, its x
// direction) made perpendicular. Throws "zero_length_spatial_line".
[[nodiscard]] geometry::AxisPlacement3 spatialLineFrame(const geometry::Point3& start, const geometry::Point3& end,
                                                        const geometry::AxisPlacement3& constructionFrame,
                                                        double tolerance);

// The placed entities of one primitive drawn through model-space points:
// lines each in their own frame from (0, 0) to (length, 0) with the points as
// their ends, a point at the origin of its own frame, every other kind in the
// construction frame (splines keep their points' heights as normal
// controls). Identities stay empty. Throws "invalid_spatial_construction_points",
// "spatial_line_requires_two_points", "zero_length_spatial_line",
// "spatial_primitive_requires_coplanar_points", "point_requires_one_position"
// and the primitive builder's and validation's errors.
[[nodiscard]] std::vector<SpatialEntityCurve> constructSpatialPrimitive(
    SketchPrimitiveKind kind, const std::vector<geometry::Point3>& points,
    const geometry::AxisPlacement3& constructionFrame, std::uint32_t sides, bool construction, double tolerance,
    const SketchArcOptions& options = {});

// The direction, in the plane's (u, v), in which a tangent arc leaves the
// referenced line or arc end, which must lie within the tolerance of the
// point. Empty for a missing entity or placement, a far point, a short line,
// any kind other than a line or an arc, or a direction that leaves the plane.
// Throws only for arithmetic that is not finite.
[[nodiscard]] std::optional<geometry::ParameterVector2> tangentArcStartDirection(
    const SketchFeature& sketch, const SketchEndpointReference& endpoint, const geometry::Point3& point,
    const geometry::AxisPlacement3& plane, double tolerance);

}  // namespace morvi::document
