#include "topology/blends/later_vertex_plans.h"

#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_records.h"

namespace morvi::topology {

namespace {

[[noreturn]] void refuseMeetingVertex(const char* message, const EdgeId& edge, const VertexId& vertex) {
    edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode, message, edge, {}, vertex);
}

constexpr const char* blendsMeetText =
    "Blends that meet at a vertex cannot be joined yet; select edges whose blends end apart.";

}  // namespace

void planClosedEdgeVertex(Evaluator&, const VertexId& vertex, VertexPlan&, const EdgeId& closedEdge) {
    refuseMeetingVertex("A blend around a closed edge cannot be built yet.", closedEdge, vertex);
}

void planChainVertex(Evaluator&, const VertexId& vertex, VertexPlan&, const Blend& u, const Blend&) {
    refuseMeetingVertex(blendsMeetText, u.edge, vertex);
}

void planContinuation(Evaluator&, const VertexId& vertex, VertexPlan&, const Blend& u, const Blend&) {
    refuseMeetingVertex(blendsMeetText, u.edge, vertex);
}

bool planFaceChangeVertex(Evaluator&, const VertexId&, VertexPlan&, const Blend&, const Blend&) { return false; }

void planTangentMeeting(Evaluator&, const VertexId& vertex, VertexPlan&, const Blend& u, const Blend&,
                        const std::vector<EdgeId>&) {
    refuseMeetingVertex(blendsMeetText, u.edge, vertex);
}

void planAngledMeeting(Evaluator&, const VertexId& vertex, VertexPlan&, const Blend& u, const Blend&,
                       const std::vector<EdgeId>&) {
    refuseMeetingVertex(blendsMeetText, u.edge, vertex);
}

void planThreeEdgeCorner(Evaluator&, const VertexId& vertex, VertexPlan&, const Blend& a, const Blend&,
                         const Blend&) {
    refuseMeetingVertex(blendsMeetText, a.edge, vertex);
}

}  // namespace morvi::topology
