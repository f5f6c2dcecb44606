#include "topology/blends/body_topology.h"

#include <algorithm>
#include <set>

#include "topology/blends/blend_failure.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

BodyTopology buildBodyTopology(const Brep& brep, const BodyId& bodyId) {
    BodyTopology topology;
    topology.brep = &brep;
    topology.body = brep.findBody(bodyId);
    if (topology.body == nullptr)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedEdgeCode,
                                             "The target body is not available.");
    std::set<EdgeId> usedEdges;
    for (const ShellId& shellId : topology.body->shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const FaceId& faceId : shell->faces) {
            topology.faces.push_back(faceId);
            topology.faceShells[faceId] = shellId;
            const Face* face = brep.findFace(faceId);
            if (face == nullptr) continue;
            for (const FaceBoundId& boundId : face->bounds) {
                const FaceBound* bound = brep.findFaceBound(boundId);
                if (bound == nullptr) continue;
                const Loop* loop = brep.findLoop(bound->loop);
                if (loop == nullptr) continue;
                for (const EdgeUseId& useId : loop->edgeUses) {
                    const EdgeUse* use = brep.findEdgeUse(useId);
                    if (use == nullptr) continue;
                    topology.edgeUses[use->edge].push_back(EdgeSide{faceId, loop->id, boundId, useId,
                                                                    static_cast<std::uint8_t>(use->orientation),
                                                                    use->orientation == bound->orientation});
                    usedEdges.insert(use->edge);
                }
            }
        }
    }
    for (const EdgeId& edgeId : usedEdges) {
        const Edge* edge = brep.findEdge(edgeId);
        if (edge == nullptr) continue;
        for (const VertexId& vertex : {edge->start, edge->end}) {
            std::vector<EdgeId>& atVertex = topology.vertexEdges[vertex];
            if (std::find(atVertex.begin(), atVertex.end(), edgeId) == atVertex.end()) atVertex.push_back(edgeId);
        }
        ++topology.curveUses[edge->curve];
    }
    return topology;
}

std::vector<FaceId> distinctEdgeFaces(const BodyTopology& topology, const EdgeId& edge) {
    std::vector<FaceId> faces;
    for (const EdgeSide& side : topology.edgeUses.at(edge))
        if (std::find(faces.begin(), faces.end(), side.face) == faces.end()) faces.push_back(side.face);
    return faces;
}

}  // namespace morvi::topology
