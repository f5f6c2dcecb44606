#pragma once

// Document identities of model vertices. A published body maps every vertex
// of its B-rep body that is not seam-only to a document vertex identity;
// features whose naming predates that keep legacy naming (an empty table,
// vertices named by their kernel identities), and both namings share one
// state, so fresh identities must never collide with a legacy kernel one.

#include <functional>
#include <optional>
#include <set>

#include "document/records/document_ids.h"
#include "geometry/primitives/point3.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

class DocumentState;
class FeatureRecord;
struct BrepBodyRecord;

// The feature's kind and topology naming number give document vertex
// identities.
[[nodiscard]] bool publishesDocumentVertices(const FeatureRecord& feature) noexcept;

// The end vertices of every edge of the record's kernel body. Throws
// std::invalid_argument "Missing body in vertex publication" when the B-rep
// has no such body.
[[nodiscard]] std::set<VertexId> bodyVertexIds(const BrepBodyRecord& body, const topology::Brep& brep);

// Replaces the body's vertex table: each vertex in ascending kernel order,
// not a member of `seamVertices`, keeps its identity from `previous` when
// `reusePrevious` holds and it had one there, else takes the next identity of
// `nextVertexId` that no legacy body exposes as a kernel identity. What
// `nextVertexId` throws passes through, and the table is then unchanged.
void publishBodyVertices(const DocumentState& state, BrepBodyRecord& body, const topology::Brep& brep,
                         const std::function<VertexId()>& nextVertexId, const BrepBodyRecord* previous,
                         bool reusePrevious, const std::set<VertexId>* seamVertices);

// The document identity of a kernel vertex of the body: the kernel identity
// itself under legacy naming, zero when the body does not map it.
[[nodiscard]] VertexId documentVertexOf(const FeatureRecord& producer, const BrepBodyRecord& body,
                                        const VertexId& kernelVertex);

struct LocatedVertex {
    BodyId body;
    FeatureId producer;
    VertexId kernelVertex;
    geometry::Point3 position;
};

// Where a document vertex lies in model space; none when no body maps it, when
// two do, or when the mapped kernel vertex is not in the B-rep. Throws
// std::invalid_argument "Geometry coordinates must be finite".
[[nodiscard]] std::optional<LocatedVertex> locateModelEntity(const DocumentState& state, const VertexId& vertex);

// The invariant of the vertex tables of a state; throws std::invalid_argument
// "Vertex mapping has no producer", "Legacy feature has unsupported vertex
// naming", "Invalid or duplicate document vertex mapping", "Missing document
// vertex mapping" or "Document vertex conflicts with a legacy native
// reference".
void checkVertexMappings(const DocumentState& state);

}  // namespace morvi::document
