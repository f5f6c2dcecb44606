#pragma once

// The plan at each end vertex of a blended edge.

#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Evaluator;

// Not built yet: every vertex is refused with
// "edge_finish_unsupported_vertex", naming it, so no body is ever made
// without its blend ends.
void planVertex(Evaluator& evaluator, const VertexId& vertex);

}  // namespace morvi::topology
