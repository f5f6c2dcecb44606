#include "document/refresh/body_record_lookup.h"

#include "document/state/document_state.h"

namespace morvi::document {

std::optional<HoldingBody> bodyRecordHolding(const DocumentState& state, const EdgeId& edge) {
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyEdgeEntry& entry : body.edges) {
            if (entry.documentEdge == edge) return HoldingBody{body.id, body.producer};
        }
    }
    return std::nullopt;
}

std::optional<HoldingBody> bodyRecordHoldingVertex(const DocumentState& state, const VertexId& vertex) {
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyVertexEntry& entry : body.vertices) {
            if (entry.documentVertex == vertex) return HoldingBody{body.id, body.producer};
        }
    }
    return std::nullopt;
}

}  // namespace morvi::document
