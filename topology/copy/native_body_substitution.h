#pragma once

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class BrepBuilder;

struct ReplacedEdge {
    EdgeId edge;
    bool reversed = false;
};

// Moves the listed edges' endpoint `from` to a new vertex keyed `to` at
// `position`, joined to `from` by a straight bridging edge.
struct NativeVertexSplit {
    VertexId from;
    VertexId to;
    geometry::Point3 position;
    std::set<EdgeId> movedEdges;
};

// The pieces of one seam, in order from `start` to `end`, to be replaced by
// one straight edge with the given p-curves on `surface`.
struct NativeSeamRejoin {
    std::vector<EdgeId> pieces;
    VertexId start;
    VertexId end;
    SurfaceId surface;
    std::vector<geometry::ParametricCurve> pcurves;
};

// What a substituted copy changes. Identities are those of the source body;
// geometry is already in the output frame and used unchanged.
struct NativeBodySubstitution {
    std::map<VertexId, geometry::Point3> vertexPositions;
    std::map<CurveId, std::function<CurveId(BrepBuilder&)>> curves;
    std::map<SurfaceId, std::function<SurfaceId(BrepBuilder&)>> surfaces;
    std::set<SurfaceId> dropPCurvesOn;
    std::set<SurfaceId> reversedSurfaces;
    std::set<FaceId> omittedFaces;
    std::set<EdgeId> omittedEdges;
    // Followed repeatedly until a vertex without an entry; a cycle is refused.
    std::map<VertexId, VertexId> mergedVertices;
    std::map<EdgeId, ReplacedEdge> replacedEdges;
    std::map<std::pair<EdgeId, SurfaceId>, std::vector<geometry::ParametricCurve>> addedPCurves;
    std::vector<NativeVertexSplit> vertexSplits;
    std::vector<NativeSeamRejoin> seamRejoins;
};

}  // namespace morvi::topology
