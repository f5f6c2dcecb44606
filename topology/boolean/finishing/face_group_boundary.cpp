#include "topology/boolean/finishing/face_group_boundary.h"

#include "topology/boolean/finishing/consolidation_frame.h"
#include "topology/brep/brep.h"

namespace morvi::topology {

std::size_t findSetRootHalving(std::vector<std::size_t>& parent, std::size_t index) {
    while (parent[index] != index) {
        parent[index] = parent[parent[index]];
        index = parent[index];
    }
    return index;
}

std::pair<VertexId, VertexId> traversalVertices(const Brep& brep, const FaceEdgeIncidence& incidence,
                                                const char* missingEdgeText) {
    const Edge* edge = brep.findEdge(incidence.edge);
    if (edge == nullptr) throw ConsolidationFailure(missingEdgeText);
    if (incidence.forward) return {edge->start, edge->end};
    return {edge->end, edge->start};
}

BoundaryTraversal boundaryTraversal(const Brep& brep, const std::vector<FaceEdgeIncidence>& boundary,
                                    const char* missingEdgeText) {
    BoundaryTraversal traversal;
    traversal.ends.reserve(boundary.size());
    for (std::size_t i = 0; i < boundary.size(); ++i) {
        traversal.ends.push_back(traversalVertices(brep, boundary[i], missingEdgeText));
        traversal.startingAt[traversal.ends.back().first].push_back(i);
    }
    return traversal;
}

std::map<EdgeId, std::vector<FaceEdgeIncidence>> groupIncidences(const Brep& brep, const std::vector<FaceId>& faces) {
    std::map<EdgeId, std::vector<FaceEdgeIncidence>> incidences;
    for (const FaceId& faceId : faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr) continue;
        for (const FaceBoundId& boundId : face->bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
            if (loop == nullptr) continue;
            const auto role = static_cast<std::uint32_t>(bound->role);
            auto add = [&](const EdgeUseId& useId, bool invert) {
                const EdgeUse* use = brep.findEdgeUse(useId);
                if (use == nullptr) return;
                incidences[use->edge].push_back({faceId, use->edge, use->orientation != invert, role});
            };
            if (bound->orientation) {
                for (const EdgeUseId& useId : loop->edgeUses) add(useId, false);
            } else {
                for (auto it = loop->edgeUses.rbegin(); it != loop->edgeUses.rend(); ++it) add(*it, true);
            }
        }
    }
    return incidences;
}

std::map<EdgeId, std::vector<std::size_t>> edgeFaceIndices(const Brep& brep, const std::vector<FaceId>& faces) {
    std::map<EdgeId, std::vector<std::size_t>> indices;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Face* face = brep.findFace(faces[i]);
        if (face == nullptr) continue;
        for (const FaceBoundId& boundId : face->bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
            if (loop == nullptr) continue;
            for (const EdgeUseId& useId : loop->edgeUses)
                if (const EdgeUse* use = brep.findEdgeUse(useId)) indices[use->edge].push_back(i);
        }
    }
    return indices;
}

}  // namespace morvi::topology
