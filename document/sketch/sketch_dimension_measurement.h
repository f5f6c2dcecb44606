#pragma once

// What a sketch dimension measures: its kind and value, decided from the
// geometry its one or two references name, and for a dimension of a 3-D
// sketch the plane it was measured in.

#include <optional>
#include <string>

#include "document/sketch/sketch_dimension.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_entity_lookup.h"
#include "document/sketch/sketch_references.h"
#include "geometry/primitives/axis_placement3.h"

namespace morvi::document {

class SketchFeature;

struct SketchDimensionMeasurement {
    std::string kind;  // "linear", "radius", "diameter", "angle", "centerline_diameter", "major_radius", "minor_radius"
    double value = 0.0;  // a length in the sketch's unit, or degrees for an angle
    std::optional<geometry::AxisPlacement3> measuringFrame = std::nullopt;  // 3-D sketches only
};

// Measures a dimension of a planar sketch. Throws std::invalid_argument with
// a code ("invalid_dimension", "duplicate_dimension_reference",
// "dimension_entity_not_in_sketch", "invalid_dimension_reference",
// "invalid_external_dimension_reference", "unsupported_dimension_pair",
// "dimension_requires_second_entity", "unsupported_dimension_entity",
// "centerline_diameter_requires_centerline",
// "perpendicular_angle_not_supported", "degenerate_dimension", the
// "zero_dimension: " sentence, or "Parameter-space point must be finite")
// when the references admit no dimension. A 3-D sketch's dimensions are
// measured in space (measureSpatialDimension).
[[nodiscard]] SketchDimensionMeasurement measureSketchDimension(const SketchFeature& sketch,
                                                                const SketchDimension& dimension, double tolerance);
// The same, finding the sketch's entities through the lookup.
[[nodiscard]] SketchDimensionMeasurement measureSketchDimension(const SketchFeature& sketch,
                                                                const SketchDimension& dimension, double tolerance,
                                                                const SketchEntityLookup& lookup);

// The straight line a dimension member names: a sketch line or an outside
// straight edge. Empty for points, other curves and unresolvable members.
[[nodiscard]] std::optional<SketchLineEntity> dimensionMemberLine(const SketchFeature& sketch,
                                                                  const SketchSelectionReference& member);
[[nodiscard]] std::optional<SketchLineEntity> dimensionMemberLine(const SketchSelectionReference& member,
                                                                  const SketchEntityLookup& lookup);

}  // namespace morvi::document
