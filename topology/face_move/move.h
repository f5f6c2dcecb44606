#pragma once

// All the work of one face-move attempt: the placed body tabulated (faces,
// loops, vertices, surfaces) with what the moves change, and the topology
// queries every step of the move asks. Every position and Surf is in placed
// (world) coordinates.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"
#include "topology/brep/brep_ids.h"
#include "topology/face_move/carried.h"
#include "topology/face_move/edge_curve.h"
#include "topology/face_move/surf.h"

namespace morvi::topology {
class Brep;
struct Body;
struct SolidUnionOperand;
}  // namespace morvi::topology

namespace morvi::topology::face_move {

struct LoopEdge {
    EdgeId edge;
    // The edge use's orientation.
    std::uint8_t sense = 1;
};

// A corner split: the listed edges end at `to` wherever they ended at `from`.
struct VertexSplit {
    VertexId from;
    VertexId to;
    std::set<EdgeId> edges;
};

// An absorbed edge's survivor; reversed when the two ran opposite ways.
struct EdgeMerge {
    EdgeId kept;
    bool reversed = false;
};

class Move {
public:
    Move(const SolidUnionOperand& operand, double linearTolerance, double angularTolerance);
    Move(const Move&) = delete;
    Move& operator=(const Move&) = delete;
    ~Move();

    // The chosen face's moved Surf; refuses a face not on the body and a face
    // whose surface carries another face.
    Surf& movedSurf(const FaceId& face);
    // Each edge's faces, a seam's face listed twice.
    [[nodiscard]] std::map<EdgeId, std::vector<FaceId>> edgeFaces() const;
    // The edge's current start and end vertices, after merges and splits.
    [[nodiscard]] std::pair<VertexId, VertexId> edgeEnds(const EdgeId& edge) const;
    // The edge's old curve under the placement (unclamped).
    [[nodiscard]] std::function<geometry::Point3(double)> oldCurve(const EdgeId& edge) const;
    // The vertex that a merged vertex now is.
    [[nodiscard]] VertexId currentVertex(const VertexId& vertex) const;
    // The face's current corner vertices.
    [[nodiscard]] std::set<VertexId> faceCorners(const FaceId& face) const;

    const SolidUnionOperand& operand;
    const Brep* brep;
    const Body* body;
    geometry::Transform3 placement;
    double linearTolerance;
    double angularTolerance;
    std::map<SurfaceId, std::vector<FaceId>> facesOfSurface;
    std::map<FaceId, Surf> movedSurfaces;
    std::map<FaceId, Surf> oldSurfaces;
    // +1 or -1: the face's outward normal against its Surf's normal.
    std::map<FaceId, double> faceSigns;
    std::map<FaceId, double> offsets;
    std::set<FaceId> slidingFaces;
    std::map<FaceId, std::function<geometry::Vector3(const geometry::Point3&)>> rotationShifts;
    std::set<EdgeId> hingeEdges;
    std::set<VertexId> fixedVertices;
    std::set<FaceId> draftedFaces;
    std::set<FaceId> vanishingFaces;
    bool preferProjectedEdges = false;
    std::map<EdgeId, Carried> carriedEdges;
    // Per face, per bound in the face's order, the loop's edges in order; the
    // first is the outer loop.
    std::map<FaceId, std::vector<std::vector<LoopEdge>>> faceLoops;
    std::map<VertexId, geometry::Point3> oldVertices;
    std::map<VertexId, geometry::Point3> vertexPositions;
    std::map<VertexId, VertexId> vertexMerges;
    std::set<VertexId> mergedVertices;
    std::vector<VertexSplit> vertexSplits;
    std::uint64_t cornerChoice = 0;
    std::uint64_t cornerCandidates = 0;
    std::set<FaceId> collapsedFaces;
    std::set<FaceId> touchedFaces;
    std::set<EdgeId> removedEdges;
    std::set<EdgeId> keptEdges;
    std::map<EdgeId, EdgeMerge> edgeMerges;
    std::map<EdgeId, EdgeCurve> edgeCurves;
    std::map<FaceId, double> seamTurns;
    double motionScale = 0.0;

private:
    [[nodiscard]] VertexId splitEnd(const EdgeId& edge, VertexId vertex) const;
};

}  // namespace morvi::topology::face_move
