#pragma once

// Which hole of a target face each hole of a coplanar tool face coincides
// with, vertex by vertex and edge by edge, even where one side splits an edge
// the other keeps whole: matched vertices split both loops into segments, and
// each pair of segments is proved to be one straight segment or one arc.

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class AnalyticCurve;
class CircularCurve;
}  // namespace morvi::geometry

namespace morvi::topology {
class Brep;
struct Edge;
struct Face;
struct FaceBound;
}  // namespace morvi::topology

namespace morvi::topology::planar_contact_detail {

class Bounds;

// One pair of coinciding chains between two matched vertices.
struct RimSegment {
    std::vector<EdgeUseId> toolSide;
    std::vector<EdgeUseId> targetSide;
};

// The match of one tool hole: segments in tool loop order from the first
// matched tool vertex; vertexMap takes the tool vertex at each segment's
// start to the target vertex it coincides with.
struct HoleMatch {
    FaceBoundId targetBound;
    std::vector<RimSegment> segments;
    std::map<VertexId, VertexId> vertexMap;
};

// One match per inner bound of the tool face, in its bound order; empty as
// soon as one hole finds no partner outside `alreadyMatched`. Each matched
// target bound goes into `matched`.
[[nodiscard]] std::optional<std::vector<HoleMatch>> pairInnerBounds(Bounds& bounds, const Brep& brep,
                                                                    const Face& toolFace, const Face& targetFace,
                                                                    const std::set<FaceBoundId>& alreadyMatched,
                                                                    std::set<FaceBoundId>& matched);

[[nodiscard]] std::optional<HoleMatch> matchInnerBound(Bounds& bounds, const Brep& brep, const FaceBound& toolBound,
                                                       const Face& targetFace, const std::set<FaceBoundId>& excluded,
                                                       double tolerance);

// One edge against one, or one against a chain, on one straight segment or
// one circular arc.
[[nodiscard]] bool chainsCoincide(Bounds& bounds, const Brep& brep, const std::vector<EdgeId>& toolEdges,
                                  const std::vector<EdgeId>& targetEdges, double tolerance);

// The curve runs straight from `start` to `end`: a line, or a spline whose
// control points lie on the segment.
[[nodiscard]] bool curveStraightBetween(Bounds& bounds, const geometry::AnalyticCurve* curve,
                                        const geometry::Point3& start, const geometry::Point3& end, double tolerance);

// (start angle, span) of a circular edge, 0 < span <= 2 pi.
[[nodiscard]] std::pair<double, double> arcAngleRange(const Brep& brep, const Edge& edge,
                                                      const geometry::CircularCurve& circle, bool curveSense);

[[nodiscard]] geometry::Point3 pointOnCircle(const geometry::CircularCurve& circle, double angle);

[[nodiscard]] bool sameCircle(const geometry::CircularCurve& a, const geometry::CircularCurve& b, double tolerance);

}  // namespace morvi::topology::planar_contact_detail
