#pragma once

// Two faces of different operands touching on one plane: where their trim
// boundaries cross inside the plane, expressed in the native edges of both
// B-reps, with one junction per crossing and the spans each crossed edge is
// split into. The freeform engine splits those edges and joins the faces'
// boundaries at the junctions.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::geometry {
class ParametricCurve;
}

namespace morvi::topology {

class Brep;

struct PlanarContactCrossing {
    EdgeId edgeA;
    EdgeId edgeB;
    // Enclosures of the crossing in the parameters of the two edge curves.
    geometry::ParameterDomain rangeA;
    geometry::ParameterDomain rangeB;
};

struct PlanarContactJunction {
    geometry::Point3 point{0, 0, 0};
    EdgeId edgeA;
    EdgeId edgeB;
    double parameterA = 0.0;
    double parameterB = 0.0;
};

struct PlanarContactEdgeSpan {
    EdgeId edge;
    double start = 0.0;
    double end = 0.0;
    // Junction indexes at the two ends; none at the edge's own ends.
    std::optional<std::uint64_t> startJunction;
    std::optional<std::uint64_t> endJunction;
};

// An edge of each face whose trims are one full circle of the plane.
struct PlanarContactSharedCircle {
    EdgeId edgeA;
    EdgeId edgeB;
};

struct PlanarContactGraph {
    bool exactCoplanar = false;
    bool approximateCoplanar = false;
    std::vector<PlanarContactCrossing> crossings;
    // Junction k belongs to crossing k.
    std::vector<PlanarContactJunction> junctions;
    std::vector<PlanarContactEdgeSpan> edgeSplitsA;
    std::vector<PlanarContactEdgeSpan> edgeSplitsB;
    std::vector<PlanarContactSharedCircle> sharedCircles;
    // "planar_contact_graph_ready" alone means the lists are complete.
    std::string code;
    std::string message;
};

// Parameter ranges of edges of B-rep a already known to lie in the contact:
// crossings of those edges are sought there alone.
struct PlanarContactKnown {
    std::map<EdgeId, std::vector<geometry::ParameterDomain>> knownRanges;
};

// faceA must lie on a plane, faceB on a plane or a rational B-spline surface
// within the linear tolerance of it; a and b may be one B-rep. Never throws.
[[nodiscard]] PlanarContactGraph buildPlanarContactGraph(const Brep& a, const FaceId& faceA, const Brep& b,
                                                         const FaceId& faceB, BrepValidationPolicy policy,
                                                         SolidUnionLimits limits, std::function<bool()> cancel,
                                                         bool matchSharedCircles, const PlanarContactKnown* known);

namespace planar_contact_detail {

struct ParameterCircleShape {
    geometry::ParameterPoint2 centre;
    double radius = 0.0;
};

// The curve's full circle over `domain`: a parameter circle spanning at least
// 2 pi (1 - 1e-12) whose axes agree in length and are square within
// tolerance / 128.
[[nodiscard]] std::optional<ParameterCircleShape> fullParameterCircle(double tolerance,
                                                                      const geometry::ParametricCurve& curve,
                                                                      const geometry::ParameterDomain& domain);

}  // namespace planar_contact_detail

}  // namespace morvi::topology
