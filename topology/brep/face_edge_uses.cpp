#include "topology/brep/face_edge_uses.h"

#include "topology/brep/brep.h"

namespace morvi::topology {

std::vector<const EdgeUse*> faceEdgeUses(const Brep& brep, const Face& face) {
    std::vector<const EdgeUse*> uses;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
        if (loop == nullptr) continue;
        for (const EdgeUseId& useId : loop->edgeUses) {
            if (const EdgeUse* use = brep.findEdgeUse(useId)) uses.push_back(use);
        }
    }
    return uses;
}

}  // namespace morvi::topology
