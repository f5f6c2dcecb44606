#pragma once

// Growing a picked edge into the run the user means: the pieces of one
// edge split at vertices between the same two faces, or the whole chain of
// edges that continue each other tangentially.

#include <optional>
#include <vector>

#include "geometry/primitives/geometry_tolerance.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;
struct BodyTopology;

// The one edge that continues `edge` at `vertex` between the same two faces,
// tangentially; none when there is no such edge or more than one.
[[nodiscard]] std::optional<EdgeId> splitContinuation(const BodyTopology& topology, const EdgeId& edge,
                                                      const VertexId& vertex,
                                                      const geometry::GeometryTolerance& tolerance);

// Ascending, always holding `edge`, which the body must use.
[[nodiscard]] std::vector<EdgeId> splitEdgeRun(const BodyTopology& topology, const EdgeId& edge,
                                               const geometry::GeometryTolerance& tolerance);

// The same on the body that holds the edge; just the edge when none does or
// a refusal interrupts the search.
[[nodiscard]] std::vector<EdgeId> splitEdgeRunOf(const Brep& brep, const EdgeId& edge,
                                                 const geometry::GeometryTolerance& tolerance);

// The split run, turning also onto other faces where three edges meet (or
// four, with gateV13) and exactly one blendable edge of the same convexity
// continues tangentially. Ascending; just the edge when it cannot be blended.
[[nodiscard]] std::vector<EdgeId> tangentChainOf(const Brep& brep, const EdgeId& edge,
                                                 const geometry::GeometryTolerance& tolerance, bool gateV2,
                                                 bool gateV3, bool gateV4, bool gateV13);

}  // namespace morvi::topology
