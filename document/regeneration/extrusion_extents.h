#pragma once

// The signed interval an extrude sweeps along its sketch normal, for Blind,
// two-sided, Through-all and Up-to-face extents, with the checks on its cut
// target.

#include <cstddef>
#include <utility>

#include "document/records/document_ids.h"

namespace morvi::geometry {
class AxisPlacement3;
}

namespace morvi::document {

class DocumentState;
class ExtrusionParameters;
class SketchFeature;

// (start, end), start <= end, in mm along the sketch normal. `native` is set
// from extrude evaluator 12 on: Through-all then bounds the target by the
// kernel's projection; before it the target must be planar with common-axis
// cylinders and is bounded by its vertices and circles. Throws
// std::invalid_argument with the extent's code ("extrusion_extent_invalid:
// ...", "cut_target_required: ...", "through_all_requires_cut", ...).
[[nodiscard]] std::pair<double, double> extrusionExtents(const DocumentState& state, const SketchFeature& sketch,
                                                         const ExtrusionParameters& parameters,
                                                         std::size_t featureIndex, bool native);

// The signed distance along the sketch normal from the sketch plane to the
// planar limit face. Throws "up_to_face_limit_missing",
// "up_to_face_limit_consumed", "up_to_face_limit_unavailable" or
// "up_to_face_limit_must_be_parallel_planar".
[[nodiscard]] double upToFaceDistance(const DocumentState& state, std::size_t featureIndex,
                                      const geometry::AxisPlacement3& sketchFrame, double angularTolerance,
                                      const FaceId& limit);

// Keeps the roots of a previewed feature's Up-to-face limits: a limit that is
// not used is cleared; one the previous version of the feature had already
// keeps what it kept; a new one is kept with the roots of its face record
// (the last in the state), zero when there is none. `previous` may be null.
void captureLimitRoots(const DocumentState& state, ExtrusionParameters& parameters,
                       const ExtrusionParameters* previous);

}  // namespace morvi::document
