#pragma once

// Where each entity of a 3-D sketch lies: its placement frame (its 2-D data
// are local coordinates of that frame), the out-of-plane offsets of a
// spline's control points and the exact ends of a line.

#include <optional>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_references.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;

struct SpatialPlacement {
    SketchEntityId entity;
    geometry::AxisPlacement3 frame;
    std::vector<double> offsets;             // one per spline control point, or empty (all zero)
    std::vector<geometry::Point3> lineEnds;  // a line's exact start and end, or empty

    friend bool operator==(const SpatialPlacement&, const SpatialPlacement&) = default;
};

// The record of an entity, or null.
[[nodiscard]] const SpatialPlacement* findSpatialPlacement(const SketchFeature& sketch, const SketchEntityId& entity);

// The 3-D position, in the sketch's coordinates, of an entity end of a 3-D
// sketch: the local end point with its offset mapped through the entity's
// frame, a line's stored exact ends when it has them. Empty when the entity,
// its placement or that end is absent.
[[nodiscard]] std::optional<geometry::Point3> spatialEndpointPosition(const SketchFeature& sketch,
                                                                      const SketchEndpointReference& endpoint);

}  // namespace morvi::document
