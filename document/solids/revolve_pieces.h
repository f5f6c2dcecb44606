#pragma once

// The pieces of one revolve profile boundary: each sketch curve as one or
// more B-splines in sketch coordinates with their exact ends, lines as
// degree-1 pieces, circles, arcs and ellipses as rational quadratic pieces of
// at most a quarter turn, splines whole.

#include <vector>

#include "document/profiles/sketch_diagnostic.h"
#include "topology/features/revolve/revolve_piece.h"

namespace morvi::document {

class SketchFeature;

// The members in order. With `orientAlongLoop` every piece's control points
// run along the traversal (`from` below `to`); without it circle pieces keep
// their angular order and splines their own. Refuses a member whose entity is
// gone ("revolve_profile_missing: source entity") or is a point
// ("revolve_profile_unsupported: point boundary").
[[nodiscard]] std::vector<topology::RevolvePiece> revolvePieces(const SketchFeature& sketch,
                                                                const std::vector<SketchChainMember>& members,
                                                                bool orientAlongLoop);

}  // namespace morvi::document
