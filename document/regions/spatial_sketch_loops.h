#pragma once

// The closed planar loops of a 3-D sketch's wire frames. Branched networks
// (the edges of a box, ribs meeting at corners) give no chain of their own;
// for every plane in which two curves of such a network meet at a node, the
// network's curves in that plane are arranged and their bounded faces become
// closed chains with "chain-v1/" keys.

#include "document/profiles/sketch_chains.h"

namespace morvi::document {

class SketchFeature;

// Closed chains sorted by reference, no reference twice, no diagnostics;
// empty for a planar sketch or one of more than 512 curves. Each chain
// begins with its first curve (in the network's order) traversed forward.
// Non-finite geometry fails with the value types' texts.
[[nodiscard]] SketchChainResult spatialSketchLoops(const SketchFeature& sketch, double tolerance);

}  // namespace morvi::document
