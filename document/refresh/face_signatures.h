#pragma once

// Edges and vertices described by the root pairs of the faces around them,
// which survive a republication that gives the faces new identities: a lost
// reference is found again as the one entity with the same description.

#include <cstddef>
#include <map>
#include <optional>
#include <set>

#include "document/bodies/face_key.h"
#include "document/records/document_ids.h"
#include "document/regeneration/reference_resolution.h"

namespace morvi::document {

class DocumentState;
struct BrepBodyRecord;

// Kernel edge and vertex to the root pairs of the faces using it; empty when
// the body's producer holds no B-rep or is not a body-carrying kind.
struct BodyFaceAdjacency {
    std::map<EdgeId, std::set<FaceKey>> edges;
    std::map<VertexId, std::set<FaceKey>> vertices;
};

[[nodiscard]] BodyFaceAdjacency bodyFaceAdjacency(const DocumentState& state, const BrepBodyRecord& body);

// Empty when no body record holds the entity.
[[nodiscard]] FaceSignature edgeFaceSignature(const DocumentState& state, const EdgeId& edge);
[[nodiscard]] FaceSignature vertexFaceSignature(const DocumentState& state, const VertexId& vertex);

// The one entity with the signature on the bodies available to the feature
// at `position`; none when the signature is empty, nothing has it or two
// entities have it.
[[nodiscard]] std::optional<EdgeId> findEdgeByFaceSignature(const DocumentState& state,
                                                            const FaceSignature& signature, std::size_t position);
[[nodiscard]] std::optional<VertexId> findVertexByFaceSignature(const DocumentState& state,
                                                                const FaceSignature& signature, std::size_t position);

}  // namespace morvi::document
