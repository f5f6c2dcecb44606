#include "document/refresh/face_signatures.h"

#include "document/features/feature_record.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {

namespace {

template <class Id>
FaceSignature signatureIn(const std::map<Id, std::set<FaceKey>>& adjacency, const Id& kernel) {
    const auto found = adjacency.find(kernel);
    if (found == adjacency.end()) return {};
    return FaceSignature(found->second.begin(), found->second.end());
}

template <class Id, class Entry, class KernelId, class Table, class Adjacent>
std::optional<Id> findBySignature(const DocumentState& state, const FaceSignature& signature, std::size_t position,
                                  Table table, Id Entry::*documentId, KernelId Entry::*kernelId, Adjacent adjacent) {
    if (signature.empty()) return std::nullopt;
    std::optional<Id> match;
    for (const BrepBodyRecord& body : state.bodies) {
        if (bodyOrigin(state, body.id, position).status != BodyOriginStatus::available) continue;
        const BodyFaceAdjacency adjacency = bodyFaceAdjacency(state, body);
        for (const Entry& entry : body.*table) {
            if (signatureIn(adjacent(adjacency), entry.*kernelId) != signature) continue;
            if (match) return std::nullopt;
            match = entry.*documentId;
        }
    }
    return match;
}

}  // namespace

BodyFaceAdjacency bodyFaceAdjacency(const DocumentState& state, const BrepBodyRecord& body) {
    BodyFaceAdjacency adjacency;
    const BodyFeature* producer = asBodyFeature(state.findFeature(body.producer));
    if (producer == nullptr || producer->brep == nullptr) return adjacency;
    const topology::Brep& brep = *producer->brep;
    for (const BrepBodyFaceEntry& entry : body.faces) {
        const topology::Face* face = brep.findFace(entry.brepFace);
        if (face == nullptr) continue;
        for (const topology::FaceBoundId& boundId : face->bounds) {
            const topology::FaceBound* bound = brep.findFaceBound(boundId);
            const topology::Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
            if (loop == nullptr) continue;
            for (const topology::EdgeUseId& useId : loop->edgeUses) {
                const topology::EdgeUse* use = brep.findEdgeUse(useId);
                const topology::Edge* edge = use != nullptr ? brep.findEdge(use->edge) : nullptr;
                if (edge == nullptr) continue;
                adjacency.edges[edge->id].insert(entry.key);
                adjacency.vertices[edge->start].insert(entry.key);
                adjacency.vertices[edge->end].insert(entry.key);
            }
        }
    }
    return adjacency;
}

FaceSignature edgeFaceSignature(const DocumentState& state, const EdgeId& edge) {
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyEdgeEntry& entry : body.edges) {
            if (entry.documentEdge == edge) return signatureIn(bodyFaceAdjacency(state, body).edges, entry.brepEdge);
        }
    }
    return {};
}

FaceSignature vertexFaceSignature(const DocumentState& state, const VertexId& vertex) {
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyVertexEntry& entry : body.vertices) {
            if (entry.documentVertex == vertex)
                return signatureIn(bodyFaceAdjacency(state, body).vertices, entry.brepVertex);
        }
    }
    return {};
}

std::optional<EdgeId> findEdgeByFaceSignature(const DocumentState& state, const FaceSignature& signature,
                                              std::size_t position) {
    return findBySignature(state, signature, position, &BrepBodyRecord::edges, &BrepBodyEdgeEntry::documentEdge,
                           &BrepBodyEdgeEntry::brepEdge,
                           [](const BodyFaceAdjacency& adjacency) -> const auto& { return adjacency.edges; });
}

std::optional<VertexId> findVertexByFaceSignature(const DocumentState& state, const FaceSignature& signature,
                                                  std::size_t position) {
    return findBySignature(state, signature, position, &BrepBodyRecord::vertices,
                           &BrepBodyVertexEntry::documentVertex, &BrepBodyVertexEntry::brepVertex,
                           [](const BodyFaceAdjacency& adjacency) -> const auto& { return adjacency.vertices; });
}

}  // namespace morvi::document
