#pragma once

// The chain a surface feature stored by its key, found again in the current
// sketch, and a chain as exact model-space curves.

#include <string_view>

#include "document/profiles/sketch_chains.h"
#include "document/solids/profile_model_curves.h"

namespace morvi::document {

class SketchFeature;

// The chain whose key is `key`, or else the one chain that still holds
// every curve the key names (a chain that grew by further curves is found,
// one that lost a named curve is not). Refuses with "surface_chain_invalid:
// the profile chain is missing, branched or crosses itself".
[[nodiscard]] SketchChain sketchSurfaceChain(const SketchFeature& sketch, std::string_view key, double tolerance);

// The chain's members as records in member order, with exact joints (and
// the closing joint of a closed chain); a closed chain of one record is cut
// in two. A joint that would move a curve end by more than ten merge
// distances (those of the chain analysis at `tolerance`) is refused rather
// than made. Refuses with "surface_chain_invalid: a chain curve is missing",
// "surface_chain_invalid: the chain is empty" and "surface_chain_invalid:
// chain curve ends lie too far apart to join".
[[nodiscard]] ProfileSplineLoop resolveSurfaceChain(const SketchFeature& sketch, const SketchChain& chain,
                                                    double tolerance);

}  // namespace morvi::document
