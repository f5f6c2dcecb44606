#pragma once
// The shared samples of an edge and the 3-D polygon of a face bound walked
// over them. Every face of a body reads the same samples, so two faces that
// meet at an edge meet in identical points.

#include <cstdint>
#include <limits>
#include <vector>

#include "display/tessellation/edge_sample.h"

namespace morvi::geometry {
class Point3;
}

namespace morvi::topology {
class Brep;
struct Edge;
struct Face;
struct FaceBound;
}  // namespace morvi::topology

namespace morvi::display {

struct TessellationTolerances;

// From the start vertex to the end vertex, the ends exactly on the
// vertices. Circles and ellipses take the closed-form count for the chord
// and angle, splines the adaptive sampler, lines two samples. A count above
// sampleBudget throws "Display tessellation edge-sample limit exceeded"
// before anything is allocated.
[[nodiscard]] std::vector<EdgeSample> sampleEdge(
    const topology::Brep& brep, const topology::Edge& edge, const TessellationTolerances& tolerances,
    std::uint64_t sampleBudget = std::numeric_limits<std::uint64_t>::max());

// The edges of every bound of the face, bound by bound, each loop in
// edge-use order; records that cannot be found are passed over.
[[nodiscard]] std::vector<geometry::StableId<geometry::EdgeIdTag>> faceLoopEdges(const topology::Brep& brep,
                                                                                  const topology::Face& face);

// The bound's loop as a closed polygon without a repeated first point:
// each edge contributes its points from where the walk enters it up to, not
// including, where it leaves.
[[nodiscard]] std::vector<geometry::Point3> loopPoints(const topology::Brep& brep, const topology::FaceBound& bound,
                                                       const EdgeSampleTable& edgeSamples);

}  // namespace morvi::display
