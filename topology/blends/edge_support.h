#pragma once

// Whether an edge can be blended, by which construction, and from which
// side: the one inspection every blended edge gets before any geometry.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/blends/body_topology.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

struct Edge;

enum class BlendForm : std::uint32_t {
    // A cylinder (fillet) or plane (chamfer) along a straight edge.
    Straight = 0,
    // Revolved about a circular edge's axis.
    Circular = 1,
    // A fitted blend surface.
    Freeform = 2,
};

struct EdgeLine {
    geometry::Point3 origin{0.0, 0.0, 0.0};
    geometry::Vector3 direction{0.0, 0.0, 0.0};
};

struct EdgeSupport {
    EdgeId edge;
    const Edge* entity = nullptr;
    const geometry::AnalyticCurve* curve = nullptr;
    // Side 0 is the edge's first use, side 1 its second.
    std::array<EdgeSide, 2> sides{};
    BlendForm form = BlendForm::Straight;
    bool convex = false;
    bool closed = false;
    // Filled for straight edges.
    EdgeLine line{};
    // Engaged for circular edges (the radius stays on the curve).
    std::optional<geometry::AxisPlacement3> circle;
    // The two faces' kinds, e.g. "plane / cylinder", with " (freeform)"
    // appended for a fitted blend.
    std::string support;

    [[nodiscard]] const FaceId& sideFace(int side) const { return sides[side == 0 ? 0 : 1].face; }
};

// The panel's answer for one picked edge.
struct EdgeFinishEdgeCheck {
    bool eligible = false;
    bool convex = false;
    std::string code;
    std::string message;
    std::string support;
};

// Throws BlendFailure "edge_finish_unsupported_edge" naming the edge when it
// cannot be blended. `curvedExact` admits circular edges on spheres, tori
// and surfaces of revolution; `freeformAllowed` turns a refused closed form
// into a fitted blend; `freeformSplines` lets that happen on spline faces.
[[nodiscard]] EdgeSupport inspectBlendEdge(const BodyTopology& topology, const EdgeId& edge,
                                           const geometry::GeometryTolerance& tolerance, bool curvedExact,
                                           bool freeformAllowed, bool freeformSplines);

// Sets form, line and circle; throws on a closed form it cannot build.
void classifyExactSupport(EdgeSupport& support, const geometry::AnalyticSurface* surface0,
                          const geometry::AnalyticSurface* surface1, bool curvedExact, const EdgeId& edge,
                          const geometry::GeometryTolerance& tolerance);

// The face's outward unit normal at the surface point nearest p.
[[nodiscard]] geometry::Vector3 faceNormalAt(const Brep& brep, const FaceId& face, const geometry::Point3& p);

// The sine test: |a x b| <= max(1e-12, tolerance) for the unit directions,
// so opposite directions are parallel too.
[[nodiscard]] bool parallelWithin(const geometry::Vector3& a, const geometry::Vector3& b, double tolerance);

// The surface's axis runs along the circle's and through its centre.
[[nodiscard]] bool coaxialWithCircle(const geometry::Point3& centre, const geometry::Vector3& axis,
                                     const geometry::GeometryTolerance& tolerance,
                                     const geometry::Point3& surfaceOrigin, const geometry::Vector3& surfaceAxis);

[[nodiscard]] std::string surfaceKindName(const geometry::AnalyticSurface& surface);

// Never throws a BlendFailure: a refusal becomes the check's code and message.
[[nodiscard]] EdgeFinishEdgeCheck reportEdgeFinishEdge(const Brep& brep, const EdgeId& edge,
                                                       const geometry::GeometryTolerance& tolerance, bool curvedExact,
                                                       bool freeformAllowed, bool freeformSplines);

}  // namespace morvi::topology
