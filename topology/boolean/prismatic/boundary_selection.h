#pragma once

// The fragments that bound the prismatic Boolean's result: those with the
// result on exactly one side at a slab's middle depth (the side faces), or
// with a cap region on exactly one side at a level (the caps), oriented with
// the region on their left and chained into closed loops. A fragment too
// close to another to be probed beside it makes the Boolean ambiguous
// rather than guessed.

#include <vector>

#include "topology/boolean/prismatic/section_arc.h"

namespace morvi::topology::prismatic {

class Engine;
class RegionClassifier;

// How far beside the fragment's middle its side probes go: at most a
// thousandth of its chord and four linear tolerances, and a fifth of the
// distance to any other fragment passing nearby.
[[nodiscard]] double clearance(Engine& engine, const Arc& fragment, const std::vector<Arc>& fragments, bool countsWork);

// Some fragment's clearance is below twice the tolerance (no work counted).
[[nodiscard]] bool hasShortFragment(Engine& engine, const std::vector<Arc>& fragments);
// A near-tangent meeting was seen and some fragment is short.
[[nodiscard]] bool needsTangentRetry(Engine& engine, const std::vector<Arc>& fragments);

// The boundary of the result's cross-section at depth z, in fragment order,
// each with the result on its left. Throws Error "union_ambiguous" "Curved
// Boolean split is below reliable resolution".
[[nodiscard]] std::vector<Arc> regionBoundary(Engine& engine, const std::vector<Arc>& fragments,
                                              RegionClassifier& classifier, double depth);

// The boundary of the caps of one level, with below and above the depths
// just under and over it: side +1 selects material below and none above (top
// caps), side -1 the reverse; the cap region lies on the left.
[[nodiscard]] std::vector<Arc> capBoundary(Engine& engine, const std::vector<Arc>& fragments,
                                           RegionClassifier& classifier, double below, double above, int side);

// Oriented arcs chained end to start into closed loops. Throws Error
// "union_non_manifold" "Curved boundaries meet at a non-manifold point" or
// "Curved result boundary is open".
[[nodiscard]] std::vector<std::vector<Arc>> chainLoops(Engine& engine, std::vector<Arc> pool);

}  // namespace morvi::topology::prismatic
