#pragma once

// What an engine leaves when it cuts a straight or circular edge where
// another operand touched it: the edge of a real result cut into pieces at
// given parameters, each piece on the same line or circle, its p-curves cut
// with it, its loop uses replaced by the pieces in order, and provenance
// entries for the pieces and the new vertices copied from the old edge.

#include <cstdint>
#include <vector>

#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::testing {

struct SplitEdges {
    SolidUnionResult result;
    std::vector<EdgeId> pieces;       // in the old curve's parameter order
    std::vector<VertexId> cutPoints;  // the new vertices, same order
};

// Cuts `edge` at the interior curve parameters `cuts` (ascending). New
// identities continue the edge's namespace above its largest value.
[[nodiscard]] SplitEdges splitEdge(const SolidUnionResult& result, const EdgeId& edge, const std::vector<double>& cuts);

// The same for an edge whose curve is one clamped Bézier span: the pieces
// are its exact sub-spans (de Casteljau) on the same knot parameters, and
// its parameter-line p-curves become degree-1 B-spline p-curves.
[[nodiscard]] SplitEdges splitBezierEdge(const SolidUnionResult& result, const EdgeId& edge,
                                         const std::vector<double>& cuts);

// Every loop that uses one of `edges` turned (the same cycle) so that its
// first such use is its last entry: a pair then straddles the list's end.
[[nodiscard]] SolidUnionResult straddleLoopEnds(const SolidUnionResult& result, const std::vector<EdgeId>& edges);

}  // namespace morvi::topology::testing
