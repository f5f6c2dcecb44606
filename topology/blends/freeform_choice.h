#pragma once

// Decisions taken over all blended edges together before any blend is
// made: which edges need a fitted blend, which fitted edges run on as one
// chain, and on which face each chamfer distance is measured.

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "geometry/primitives/geometry_tolerance.h"
#include "topology/blends/edge_blend_records.h"

namespace morvi::topology {

class Brep;
struct EdgeBlendRequest;

struct FreeformChoice {
    // Each tangent meeting of two blended edges, under both edges.
    std::map<EdgeId, std::vector<std::pair<EdgeId, VertexId>>> tangentPairs;
    // In the order made.
    std::vector<TangentChain> chains;
    std::map<EdgeId, FaceId> distanceFaces;

    // The edge's chamfer distance lies on its side-1 face.
    [[nodiscard]] bool distanceOnSide1(const EdgeSupport& support) const;
};

// An exact blend end can be built on the face: a plane, and for a circular
// edge one square to its axis through the circle's centre (exactly, for a
// fillet).
[[nodiscard]] bool exactEndAllowed(const Brep& source, const EdgeSupport& support, const FaceId& endFace,
                                   bool fillet, double size, double linearTolerance);

// Changes the supports in place (some become freeform). Throws BlendFailure
// for variable radii on closed edges or at corners, closed freeform chains
// it cannot split, and a distance face beside no blended edge.
[[nodiscard]] FreeformChoice chooseFreeformBlends(const EdgeBlendRequest& request, const BodyTopology& topology,
                                                  const Brep& source, const geometry::GeometryTolerance& tolerance,
                                                  const std::set<EdgeId>& edgeSet,
                                                  std::map<EdgeId, EdgeSupport>& supports);

// Makes the support freeform once (its text marked so).
void makeSupportFreeform(EdgeSupport& support);

}  // namespace morvi::topology
