#pragma once

// The boundary of a Fill as one closed loop of pieces, each ending exactly
// where the next begins; this builds it from chosen body edges.

#include <cstddef>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "topology/features/spline_record.h"

namespace morvi::geometry {
class AnalyticCurve;
}  // namespace morvi::geometry

namespace morvi::topology {

// A Fill face has at most this many boundary pieces.
inline constexpr std::size_t maxFillLoopPieces = 256;

struct FillEdgeRef {
    // Not owned; the body outlives the call.
    const geometry::AnalyticCurve* curve = nullptr;
    // The edge runs along its curve's parameter.
    bool sameSense = true;
    // Of the body that owns the edge.
    geometry::Transform3 placement = geometry::Transform3::identity();
};

// The curve between two of its parameters as model-space pieces along its
// parameter: a line one degree-1 piece, a conic one rational quadratic arc
// per quarter turn at most, a spline one piece cut to the range. Throws
// "fill_edge_unsupported: ..." for periodic splines and trimmed curves
// running against their basis.
[[nodiscard]] std::vector<SplineRecord> edgeCurvePieces(const geometry::AnalyticCurve& curve, double from, double to,
                                                        const geometry::Transform3& placement);

// The loop runs in the direction of the first edge, from its start. Throws
// "fill_loop_invalid: ..." and the failures of edgeCurvePieces.
[[nodiscard]] std::vector<SplineRecord> fillLoopFromEdges(const std::vector<FillEdgeRef>& edges,
                                                          double linearTolerance);

}  // namespace morvi::topology
