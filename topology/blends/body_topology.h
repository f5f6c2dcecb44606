#pragma once

// The adjacency of one body: which faces use an edge, which edges meet at a
// vertex. Every step of the edge blends finds its neighbours here.

#include <cstdint>
#include <map>
#include <vector>

#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;
struct Body;

// One use of an edge by a loop of the body.
struct EdgeSide {
    FaceId face;
    LoopId loop;
    FaceBoundId faceBound;
    EdgeUseId edgeUse;
    std::uint8_t orientation = 1;
    // The use runs with its face's boundary direction.
    bool alongBound = true;
};

struct BodyTopology {
    const Brep* brep = nullptr;
    const Body* body = nullptr;
    // Shells in the body's order, faces in each shell's order.
    std::vector<FaceId> faces;
    std::map<FaceId, ShellId> faceShells;
    // Uses in the order met: faces, then their bounds, then the loop's uses.
    std::map<EdgeId, std::vector<EdgeSide>> edgeUses;
    // Every used edge under its start and end vertex, ascending, once each.
    std::map<VertexId, std::vector<EdgeId>> vertexEdges;
    std::map<CurveId, std::uint32_t> curveUses;
};

// Throws BlendFailure "The target body is not available." when the body is
// not in the B-rep. The index points into `brep`, which must outlive it.
[[nodiscard]] BodyTopology buildBodyTopology(const Brep& brep, const BodyId& body);

// The faces of the edge's uses in use order, each once; an edge without uses
// throws std::out_of_range.
[[nodiscard]] std::vector<FaceId> distinctEdgeFaces(const BodyTopology& topology, const EdgeId& edge);

}  // namespace morvi::topology
