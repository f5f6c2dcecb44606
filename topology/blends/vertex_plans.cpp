#include "topology/blends/vertex_plans.h"

#include "topology/blends/blend_refusal.h"

namespace morvi::topology {

void planVertex(Evaluator& /*evaluator*/, const VertexId& vertex) {
    edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                         "The ends of this blend cannot be built yet.", {}, {}, vertex);
}

}  // namespace morvi::topology
