#include "topology/blends/edge_ends.h"

#include <stdexcept>

#include "geometry/curves/analytic_curve.h"
#include "topology/blends/blend_directions.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

const geometry::AnalyticCurve& edgeEndsCurve(const Brep& brep, const Edge& edge) {
    const geometry::AnalyticCurve* curve = brep.findCurve(edge.curve);
    if (curve == nullptr) throw std::out_of_range("Edge curve is missing");
    return *curve;
}

}  // namespace

double vertexParameter(const Brep& brep, const Edge& edge, const VertexId& vertex) {
    const geometry::ParameterDomain domain = edgeEndsCurve(brep, edge).domain();
    return (vertex == edge.start) == edge.sameSense ? domain.lower : domain.upper;
}

geometry::Vector3 edgeTangentAt(const Brep& brep, const Edge& edge, double t) {
    const geometry::Vector3 tangent = edge_blend_detail::curveDirectionAt(edgeEndsCurve(brep, edge), t);
    return edge.sameSense ? tangent : -tangent;
}

}  // namespace morvi::topology
