#pragma once

// Dimensions of a 3-D sketch are measured by the planar measurement, on a
// plane in which their members lie: the dimension's members become entities
// of a temporary planar sketch in that plane's coordinates.

#include <optional>
#include <utility>

#include "document/sketch/sketch_dimension.h"
#include "document/sketch/sketch_dimension_measurement.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;

// A coordinate axis from the origin to its unit point, or a whole line from
// its point at 0 to its point at 1; empty for anything else.
[[nodiscard]] std::optional<std::pair<geometry::Point3, geometry::Point3>> memberSegment(
    const SketchFeature& sketch, const SketchSelectionReference& member);

// The planar measurement with the measuring plane attached. Throws
// "dimension_arity", "unsupported_spatial_dimension_geometry",
// "unsupported_spatial_dimension_pair", the value types' texts and the
// planar measurement's own codes.
[[nodiscard]] SketchDimensionMeasurement measureSpatialDimension(const SketchFeature& sketch,
                                                                 const SketchDimension& dimension, double tolerance);

}  // namespace morvi::document
