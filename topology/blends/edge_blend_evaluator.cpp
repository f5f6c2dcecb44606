#include "topology/blends/edge_blend_evaluator.h"

#include <utility>

#include "geometry/curves/analytic_curve.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_request.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

BlendBuilder::BlendBuilder(const BodyTopology& bodyTopology, const SolidUnionOperand& blendOperand,
                           const geometry::GeometryTolerance& geometryTolerance, std::uint64_t identityNamespace)
    : topology(bodyTopology),
      operand(blendOperand),
      tolerance(geometryTolerance),
      idNamespace(identityNamespace),
      ids(identityNamespace, 1) {}

EdgeId BlendBuilder::addEdge(const geometry::AnalyticCurve& curve, const VertexId& start, const VertexId& end,
                             bool sameSense, std::vector<SourceRecord> edgeSources) {
    const EdgeId id = ids.next<geometry::EdgeIdTag>();
    storage.edges.push_back(Edge{id, curve.id(), start, end, sameSense, std::nullopt});
    storage.curves.push_back(curve);
    sources[{IdentityWords::of(id), 1}] = std::move(edgeSources);
    return id;
}

const Edge& BlendBuilder::findEdge(const EdgeId& edge) const {
    for (const Edge& record : storage.edges)
        if (record.id == edge) return record;
    edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode, "Missing blend edge.");
}

VertexId BlendBuilder::edgeEnd(const EdgeId& edge) const { return findEdge(edge).end; }

Evaluator::Evaluator(const BodyTopology& bodyTopology, const Brep& sourceBrep, const SolidUnionOperand& operand,
                     const EdgeBlendRequest& blendRequest, const geometry::GeometryTolerance& geometryTolerance,
                     std::uint64_t idNamespace, std::function<bool()> cancelCallback)
    : topology(bodyTopology),
      source(sourceBrep),
      request(blendRequest),
      tolerance(geometryTolerance),
      builder(bodyTopology, operand, geometryTolerance, idNamespace),
      cancel(std::move(cancelCallback)) {}

void Evaluator::checkCancelled() const {
    if (cancel && cancel())
        edge_blend_detail::throwBlendFailure(edge_blend_detail::cancelledCode, "The evaluation was cancelled.", {},
                                             {}, {});
}

bool Evaluator::freeformBlends() const { return request.gateV2 && request.gateV3 && request.gateV4; }

bool Evaluator::gatesThroughV8() const {
    return request.gateV2 && request.gateV3 && request.gateV4 && request.gateV5 && request.gateV6 &&
           request.gateV7 && request.gateV8;
}

}  // namespace morvi::topology
