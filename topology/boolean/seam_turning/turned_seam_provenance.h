#pragma once

// A Boolean evaluated with a seam-turned operand names the turned copy's
// entities; its caller knows only the operand it passed. These rewrite such
// a result to name the operand's own faces, edges and vertices, expanding a
// merged seam back into its pieces.

#include <vector>

#include "topology/boolean/seam_turning/seam_turning.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::topology {

// Maps every source of the turned operand; a merged seam edge becomes its
// pieces, and the sources are then sorted and made unique. True when a
// merged seam was expanded.
bool expandMergedSeamSources(std::vector<EntitySource>& sources, const TurnedSeams& turned);

// Rewrites `faceSources`, `entityProvenance` (clearing `exact` where a merged
// seam was expanded) and `operandSources` of the result.
void restoreTurnedOperandProvenance(SolidUnionResult& result, const TurnedSeams& turned);

}  // namespace morvi::topology
