#pragma once
// A render curve that is a sketch entity, sampled when a frame is built so
// that its polyline always suits the current zoom.

#include <optional>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/spatial_entity_curve.h"
#include "viewport/vec3.h"

namespace morvi::viewport {

struct RenderCurveSketchSource {
    document::SketchEntity entity;
    // The placement a point (x, y, z) of the entity maps through:
    // origin + x xAxis + y yAxis + z zAxis.
    Vec3 origin;
    Vec3 xAxis{1.0, 0.0, 0.0};
    Vec3 yAxis{0.0, 1.0, 0.0};
    Vec3 zAxis{0.0, 0.0, 1.0};
    // An entity of a 3-D sketch with its own placement and out-of-plane
    // records; its points are model points, then mapped as above. Absent for
    // a planar entity, whose (u, v) maps through the placement directly.
    std::optional<document::SpatialEntityCurve> spatial;
};

}  // namespace morvi::viewport
