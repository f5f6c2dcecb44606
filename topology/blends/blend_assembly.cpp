#include "topology/blends/blend_assembly.h"

#include <cstddef>
#include <utility>

#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

BlendAssembly::BlendAssembly(Evaluator& owner) : evaluator(owner), builder(owner.builder) {
    const std::vector<EdgeUse>& uses = builder.storage.edgeUses;
    for (std::size_t i = 0; i < uses.size(); ++i) usePositions_.emplace(uses[i].id, i);
}

void BlendAssembly::run() {
    addContactEdges();
    fitNeighbourEdges();
    traceContactCurves();
    rebuildFaceBoundaries();
    buildBlendFaces();
    traceNewFaces();
    commitNewFaces();
    purgeRemovedEntities();
    shiftTorusTraces();
}

EdgeUseId BlendAssembly::addUse(const EdgeId& edge, bool forward) {
    const EdgeUseId id = builder.ids.next<geometry::EdgeUseIdTag>();
    usePositions_.emplace(id, builder.storage.edgeUses.size());
    builder.storage.edgeUses.push_back(EdgeUse{id, edge, forward, std::nullopt});
    return id;
}

EdgeUseId BlendAssembly::continueBoundary(const EdgeId& edge, VertexId& current) {
    const Edge& record = builder.findEdge(edge);
    if (record.start == current) {
        current = record.end;
        return addUse(edge, true);
    }
    if (record.end == current) {
        current = record.start;
        return addUse(edge, false);
    }
    edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode,
                                         "A blend face boundary is not continuous.", edge, {}, {});
}

const EdgeUse& BlendAssembly::findUse(const EdgeUseId& use) const {
    const auto found = usePositions_.find(use);
    if (found == usePositions_.end() || found->second >= builder.storage.edgeUses.size() ||
        builder.storage.edgeUses[found->second].id != use)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::blendValidationCode, "Missing edge use.", {}, {}, {});
    return builder.storage.edgeUses[found->second];
}

VertexId BlendAssembly::useStart(const EdgeUseId& use) const {
    const EdgeUse& record = findUse(use);
    const Edge& edge = builder.findEdge(record.edge);
    return record.orientation ? edge.start : edge.end;
}

VertexId BlendAssembly::useEnd(const EdgeUseId& use) const {
    const EdgeUse& record = findUse(use);
    const Edge& edge = builder.findEdge(record.edge);
    return record.orientation ? edge.end : edge.start;
}

const EdgeId& BlendAssembly::contactEdgeOf(const EdgeId& edge, int side) const {
    return contactEdges.at({edge, side});
}

}  // namespace morvi::topology
