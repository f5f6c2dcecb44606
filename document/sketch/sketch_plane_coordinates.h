#pragma once

// A model-space point in the frame of a planar sketch: its (u, v) in the
// sketch plane and its signed height above the plane along the plane's axis.

#include "geometry/primitives/point3.h"

namespace morvi::document {

class SketchFeature;

// (u, v, height). Sketches of schema 24 and later project onto the frame's
// directions and snap each coordinate within (|point| + |origin|) 2^-49 of
// zero to exactly zero, so points on the plane have height exactly 0; older
// sketches go through the inverted frame transform. Throws "Geometry
// coordinates must be finite", or the transform's own message for a frame
// that cannot be inverted.
[[nodiscard]] geometry::Point3 toSketchPlane(const SketchFeature& sketch, const geometry::Point3& point);

}  // namespace morvi::document
