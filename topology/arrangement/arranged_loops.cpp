#include "topology/arrangement/arranged_loops.h"

#include <algorithm>
#include <utility>

namespace morvi::topology {

FragmentIdentity arrangedIdentity(const EdgeId& edge, const PCurveId& pcurve) noexcept {
    return {edge.namespaceWord(), edge.value(), pcurve.namespaceWord(), pcurve.value()};
}

EdgeId arrangedEdge(const FaceArrangementLoopEdge& edge) noexcept { return EdgeId(edge.identity[0], edge.identity[1]); }

PCurveId arrangedPCurve(const FaceArrangementLoopEdge& edge) noexcept {
    return PCurveId(edge.identity[2], edge.identity[3]);
}

void reverseArrangedLoop(FaceArrangementLoop& loop) {
    std::reverse(loop.edges.begin(), loop.edges.end());
    for (FaceArrangementLoopEdge& edge : loop.edges) {
        edge.direction = !edge.direction;
        std::swap(edge.fromOccurrence, edge.toOccurrence);
    }
}

}  // namespace morvi::topology
