#pragma once

// The plans of vertices where blends meet: closed edges, tangent chains,
// continuations, face changes, tangent and angled meetings and three-edge
// corners. Not built yet: each refuses its vertex with
// "edge_finish_unsupported_vertex" and a sentence that says what the user
// can select instead, so that no body is made without its corners.

#include <vector>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Evaluator;
struct Blend;
struct VertexPlan;

void planClosedEdgeVertex(Evaluator& evaluator, const VertexId& vertex, VertexPlan& plan, const EdgeId& closedEdge);
void planChainVertex(Evaluator& evaluator, const VertexId& vertex, VertexPlan& plan, const Blend& u, const Blend& t);
void planContinuation(Evaluator& evaluator, const VertexId& vertex, VertexPlan& plan, const Blend& u, const Blend& t);
// False: the vertex is left to the three-edge rules.
bool planFaceChangeVertex(Evaluator& evaluator, const VertexId& vertex, VertexPlan& plan, const Blend& u,
                          const Blend& t);
void planTangentMeeting(Evaluator& evaluator, const VertexId& vertex, VertexPlan& plan, const Blend& u, const Blend& t,
                        const std::vector<EdgeId>& edges);
void planAngledMeeting(Evaluator& evaluator, const VertexId& vertex, VertexPlan& plan, const Blend& u, const Blend& t,
                       const std::vector<EdgeId>& edges);
void planThreeEdgeCorner(Evaluator& evaluator, const VertexId& vertex, VertexPlan& plan, const Blend& a,
                         const Blend& b, const Blend& c);

}  // namespace morvi::topology
