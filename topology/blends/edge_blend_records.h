#pragma once

// The records one edge blend evaluation works on: the blend of each edge,
// the plan at each end vertex, the freeform chains and the faces the
// assembly makes.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/edge_support.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::topology {

namespace edge_blend_detail {
struct FreeformBlend;
}

// Where a new entity comes from: an operand entity of kind face, edge or
// vertex (the variant's index).
using SourceRecord = EntitySource;

struct Blend : EdgeSupport {
    // Fillet section (an arc) when set, chamfer section (a segment) when clear.
    bool round = false;
    double size = 0.0;
    // The setback grows with the size; enables size suggestions.
    bool scalable = true;
    // Straight form: from a point of the edge line to the section centre and
    // to the contacts of sides 0 and 1.
    geometry::Vector3 centreOffset{0.0, 0.0, 0.0};
    std::array<geometry::Vector3, 2> contactOffsets{geometry::Vector3{0.0, 0.0, 0.0},
                                                    geometry::Vector3{0.0, 0.0, 0.0}};
    // Circular form: distances from the circle's axis and heights along it.
    double centreRadius = 0.0;
    double centreHeight = 0.0;
    std::array<double, 2> contactRadii{0.0, 0.0};
    std::array<double, 2> contactHeights{0.0, 0.0};
    // Freeform form: shared by every blend of a freeform chain.
    std::shared_ptr<const edge_blend_detail::FreeformBlend> freeform;
    std::map<EdgeId, geometry::ParametricCurve> traces;
    double startParameter = 0.0;
    double endParameter = 0.0;
    std::shared_ptr<const std::vector<EdgeId>> chain;
    bool freeformAlong = true;
    std::array<std::uint32_t, 2> freeformSides{0, 1};

    [[nodiscard]] bool leadsChain() const { return chain == nullptr || chain->empty() || chain->front() == edge; }
    // The freeform parameter at an end of the edge: the start parameter at or
    // below the curve's lower end, else the end one; t itself without a
    // freeform blend.
    [[nodiscard]] double freeformParameter(double t) const;
};

struct TangentChain {
    std::vector<EdgeId> edges;
    // Per edge: its curve runs in the chain's direction.
    std::vector<bool> alongCurve;
};

struct CornerPatch {
    geometry::AnalyticSurface surface;
    bool convex = false;
    std::vector<EdgeId> edges;
    std::vector<SourceRecord> sources;
};

struct VertexPlan {
    std::map<EdgeId, VertexId> cuts;
    std::map<std::pair<EdgeId, int>, VertexId> sideEnds;
    std::map<std::pair<EdgeId, int>, double> sideParams;
    std::map<FaceId, std::vector<EdgeId>> faceEdges;
    // A null identity means the face continues into the next blend of its chain.
    std::map<EdgeId, std::vector<EdgeId>> closingEdges;
    std::vector<CornerPatch> cornerPatches;
};

struct NewFace {
    explicit NewFace(geometry::AnalyticSurface faceSurface) : surface(std::move(faceSurface)) {}

    geometry::AnalyticSurface surface;
    // The outward normal is the surface normal.
    bool sense = true;
    std::vector<EdgeUseId> loop;
    ShellId shell;
    std::vector<SourceRecord> sources;
    std::vector<EdgeId> tracedEdges;
    bool closedRing = false;
    std::array<double, 2> ringRange{0.0, 1.0};
    geometry::Point3 interiorPoint{0.0, 0.0, 0.0};
    std::optional<std::map<EdgeId, geometry::ParametricCurve>> traces;
};

}  // namespace morvi::topology
