// Pole fragments: a face whose surface collapses to a point (a sphere's or a
// cone's pole) has a trim occurrence there that no edge stands behind. It
// still closes the face's boundary in parameter space, so it gets a fragment
// on an edge of its own that the arrangement drops again afterwards; the
// edge never reaches the result's tables.

#include "topology/arrangement/arranged_loops.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology::freeform_detail {

void Engine::addPoleFragments() {
    for (FaceData& face : faces) {
        for (const NativeTrimOccurrenceSource& occurrence : face.trims.sources) {
            if (!occurrence.vertex.has_value()) continue;
            throwIfStopped();
            const geometry::NativeTrimOccurrence& coedge = trimOccurrence(face, occurrence.index);
            const EdgeId edge = identities.next<geometry::EdgeIdTag>();
            poleEdges.insert(edge);
            const PCurveId pcurve = identities.next<geometry::PCurveIdTag>();
            const std::uint64_t startNode = nativeVertexIdentity(face.face, occurrence.startJunction);
            const std::uint64_t endNode = nativeVertexIdentity(face.face, occurrence.endJunction);
            face.fragments.push_back(NativeFaceArrangementFragment{arrangedIdentity(edge, pcurve), true, startNode,
                                                                   endNode, coedge.curve, coedge.lower, coedge.upper,
                                                                   coedge.sameSense, true});
        }
    }
}

}  // namespace morvi::topology::freeform_detail
