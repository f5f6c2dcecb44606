#pragma once

// Where a blend ends alone at a vertex of three edges: on the third face
// there, with the two neighbour edges cut and one edge closing the blend.

#include <vector>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Evaluator;
struct Blend;
struct VertexPlan;

// Straight and circular blends end on a plane only; freeform ends are not
// built yet and are refused.
void planOpenEnd(Evaluator& evaluator, const VertexId& vertex, VertexPlan& plan, const EdgeId& edge,
                 const std::vector<EdgeId>& edges);

// The first face met at the vertex that is neither side face of the blend;
// "No end face at this vertex." otherwise.
[[nodiscard]] FaceId endFaceAt(const Evaluator& evaluator, const Blend& blend, const std::vector<EdgeId>& edges);

}  // namespace morvi::topology
