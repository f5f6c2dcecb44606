#include "topology/blends/edge_blend_evaluator.h"

#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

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
    edgePositions_.insert_or_assign(id, storage.edges.size());
    storage.edges.push_back(Edge{id, curve.id(), start, end, sameSense, std::nullopt});
    curvePositions_.insert_or_assign(curve.id(), storage.curves.size());
    storage.curves.push_back(curve);
    sources[{IdentityWords::of(id), 1}] = std::move(edgeSources);
    return id;
}

namespace {

template <class Id, class Record, class IdOf>
std::optional<std::size_t> indexedPosition(std::map<Id, std::size_t>& positions, const std::vector<Record>& table,
                                           const Id& id, IdOf idOf) {
    const auto cached = positions.find(id);
    if (cached != positions.end() && cached->second < table.size() && idOf(table[cached->second]) == id)
        return cached->second;
    positions.clear();
    for (std::size_t i = 0; i < table.size(); ++i) positions.emplace(idOf(table[i]), i);
    const auto found = positions.find(id);
    if (found == positions.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<std::size_t> BlendBuilder::edgePosition(const EdgeId& edge) const {
    return indexedPosition(edgePositions_, storage.edges, edge, [](const Edge& record) { return record.id; });
}

std::optional<std::size_t> BlendBuilder::curvePosition(const CurveId& curve) const {
    return indexedPosition(curvePositions_, storage.curves, curve,
                           [](const geometry::AnalyticCurve& record) { return record.id(); });
}

const Edge& BlendBuilder::findEdge(const EdgeId& edge) const {
    const std::optional<std::size_t> position = edgePosition(edge);
    if (!position) edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode, "Missing blend edge.");
    return storage.edges[*position];
}

Edge& BlendBuilder::edgeRecord(const EdgeId& edge) {
    const std::optional<std::size_t> position = edgePosition(edge);
    if (!position) edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode, "Missing blend edge.");
    return storage.edges[*position];
}

geometry::AnalyticCurve* BlendBuilder::curveRecord(const CurveId& curve) {
    const std::optional<std::size_t> position = curvePosition(curve);
    return position ? &storage.curves[*position] : nullptr;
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
