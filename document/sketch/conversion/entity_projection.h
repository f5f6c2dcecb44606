#pragma once

// An entity of one sketch seen in the frame of another planar sketch: its
// projection, and its exact copy when it lies in that plane.

#include <vector>

#include "document/sketch/conversion/edge_projection.h"

namespace morvi::document {

// The entity's shape in the target frame. A point (x, y) of the entity is
// (x, y, 0) mapped by the transform; a spline control point i is mapped with
// the i-th normal control as its z (0 when missing). The spline builder keeps
// a copy of the source spline.
[[nodiscard]] Projection entityProjection(const SketchEntity& entity, const geometry::Transform3& transform,
                                          const std::vector<double>& normalControls = {});

// The exact copy in the target plane, with the null identity and the
// source's construction flag. Throws "conversion_source_off_sketch_plane",
// "unsupported_or_off_plane_conversion" and the validation's errors.
[[nodiscard]] SketchEntity transferSketchEntity(const SketchEntity& entity, const geometry::Transform3& transform,
                                                double tolerance, const std::vector<double>& normalControls = {});

}  // namespace morvi::document
