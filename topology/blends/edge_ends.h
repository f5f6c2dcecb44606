#pragma once

// The conventions of an edge's two ends: which curve parameter a vertex
// sits at, and which way the edge runs there.

#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class Vector3;
}

namespace morvi::topology {

class Brep;
struct Edge;

// The start of the curve's domain when (vertex is the edge's start) equals
// sameSense, else its end: a closed edge gives the start exactly when
// sameSense is set. Throws std::out_of_range when the curve is missing.
[[nodiscard]] double vertexParameter(const Brep& brep, const Edge& edge, const VertexId& vertex);

// The edge's unit tangent at curve parameter t, negated when the edge runs
// against its curve.
[[nodiscard]] geometry::Vector3 edgeTangentAt(const Brep& brep, const Edge& edge, double t);

}  // namespace morvi::topology
