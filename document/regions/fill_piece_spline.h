#pragma once

// One piece of a region arrangement as one model-space B-spline record, for
// the face a Fill makes from a region group.

#include "topology/features/spline_record.h"

namespace morvi::document {

class SketchFeature;
struct SketchRegionPiece;

// The piece's entity from normalised parameter `from` to `to` (from <= to,
// both in [0, 2] as a piece's ends are). A stretch over the seam of a closed
// curve gives records on both sides of the seam, joined with positional
// continuity (the joint knot keeps multiplicity degree). Throws
// std::invalid_argument "fill_region_missing: a region curve is missing" and
// "fill_region_invalid: a region piece mixes curve degrees".
[[nodiscard]] topology::SplineRecord fillPieceSpline(const SketchFeature& sketch, const SketchRegionPiece& piece,
                                                     double from, double to);

}  // namespace morvi::document
