#pragma once

// The pieces the face consolidations share: the union-find over a shell's
// faces, the uses of edges by the faces of a group in the direction each
// face's bounds run, and the vertices a use travels between.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;

// One use of an edge by a face of a group; `forward` when it runs from the
// edge's start vertex to its end vertex.
struct FaceEdgeIncidence {
    FaceId face;
    EdgeId edge;
    bool forward = true;
    std::uint32_t boundRole = 0;

    friend bool operator==(const FaceEdgeIncidence&, const FaceEdgeIncidence&) = default;
};

struct BoundaryCycle {
    std::vector<FaceEdgeIncidence> incidences;
    std::uint32_t hole = 0;
};

// The root of `index`, every node on the way re-parented to its grandparent.
[[nodiscard]] std::size_t findSetRootHalving(std::vector<std::size_t>& parent, std::size_t index);

// (start, end) vertex of the use in its direction of travel. Throws
// ConsolidationFailure `missingEdgeText` when the edge is absent.
[[nodiscard]] std::pair<VertexId, VertexId> traversalVertices(const Brep& brep, const FaceEdgeIncidence& incidence,
                                                              const char* missingEdgeText);

// The traversal ends of every use of `boundary` and, for each start vertex,
// the positions of the uses that leave it: what a cycle tracer walks.
struct BoundaryTraversal {
    std::vector<std::pair<VertexId, VertexId>> ends;
    std::map<VertexId, std::vector<std::size_t>> startingAt;
};

// Throws ConsolidationFailure `missingEdgeText` when an edge is absent.
[[nodiscard]] BoundaryTraversal boundaryTraversal(const Brep& brep, const std::vector<FaceEdgeIncidence>& boundary,
                                                  const char* missingEdgeText);

// Every edge use of the faces (in the given order), bound by bound, each
// bound's uses in the direction the bound runs, keyed by edge.
[[nodiscard]] std::map<EdgeId, std::vector<FaceEdgeIncidence>> groupIncidences(const Brep& brep,
                                                                               const std::vector<FaceId>& faces);

// For each edge, the positions in `faces` of the faces whose loops use it,
// once per use.
[[nodiscard]] std::map<EdgeId, std::vector<std::size_t>> edgeFaceIndices(const Brep& brep,
                                                                         const std::vector<FaceId>& faces);

}  // namespace morvi::topology
