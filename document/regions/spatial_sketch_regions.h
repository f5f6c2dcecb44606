#pragma once

// The regions of a 3-D sketch: it has no plane to arrange, so every closed
// chain (of the chain analysis, and the planar loops of its wire frames) is
// offered as one region, keyed by its chain key, with its members, a 3-D
// polyline and the area that polyline spans.

#include "document/regions/sketch_regions.h"

namespace morvi::document {

class SketchFeature;

// A spatial result: regions only (no vertices, pieces, rings or crossings),
// larger area first; the chain analysis's diagnostics, then one
// "invalid_chain" per chain that could not be resolved or sampled.
[[nodiscard]] SketchRegionResult spatialSketchRegions(const SketchFeature& sketch, double tolerance);

}  // namespace morvi::document
