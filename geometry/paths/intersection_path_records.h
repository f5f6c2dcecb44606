#pragma once

// The values that pass between curve fitting and path reconstruction: the
// paired fitted curve, the fit and path limits, and the path result with its
// nodes and segments. All are plain copyable values that own what they hold.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/curves/bspline_curve.h"
#include "geometry/intersection/intersection_chart.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {

class AnalyticSurface;
struct IntersectionPathNode;

// One 3-D curve and one p-curve on each surface, sharing degree, knots and
// multiplicities, so one parameter value names one point of all three.
struct PairedIntersectionCurve {
    BSplineCurve curve;
    ParameterBSplineCurve firstParameterCurve;
    ParameterBSplineCurve secondParameterCurve;
    // Bound of the distance between the 3-D curve and the true intersection.
    double positionalBound = 0.0;

    // Moves the three curves' ends onto the two nodes. Changes nothing and
    // returns false with `error` set when the move would exceed `budget` or
    // the input is malformed; never throws a standard exception.
    bool adjustSharedEndpoints(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                               const IntersectionPathNode& start, const IntersectionPathNode& end, double budget,
                               std::string& error);
};

struct IntersectionFitLimits {
    std::uint64_t maxSegments = 20000;
    std::uint64_t maxEvaluations = 100000;
    std::uint32_t maxDepth = 48;
    double tangentAngle = 1e-8;  // radians
};

struct IntersectionCurveFit {
    std::optional<PairedIntersectionCurve> curve;  // only with "intersection_fit_ready"
    std::string code;
    std::string message;
};

struct IntersectionPathLimits {
    std::uint64_t chartBudget = 512;
    std::uint64_t segmentBudget = 4096;  // node stubs included
    IntersectionFitLimits fit;
};

struct IntersectionPathNode {
    std::uint64_t id = 0;  // unique within one reconstruction, from 1
    Point3 point{0.0, 0.0, 0.0};
    ParameterPoint2 firstParameter{0.0, 0.0};
    ParameterPoint2 secondParameter{0.0, 0.0};
    // Certified root box u1, v1, u2, v2.
    ParameterBox box{};
};

struct IntersectionPathSegment {
    std::uint64_t startNode = 0;
    std::uint64_t endNode = 0;
    SurfaceIntersectionChart chart;
    PairedIntersectionCurve curve;
    // The curve's parameter increases from startNode to endNode.
    bool sameSense = true;
};

struct OrderedIntersectionPath {
    // 0 to 3 (u1, v1, u2, v2) for a path monotone along that parameter; 4 for
    // a path traced chart by chart.
    std::uint32_t graphAxis = 0;
    std::vector<IntersectionPathNode> nodes;
    // Segment i joins nodes i and i + 1.
    std::vector<IntersectionPathSegment> segments;
    // The first and last node are one node (same id).
    bool closed = false;
};

struct IntersectionPaths {
    std::vector<OrderedIntersectionPath> paths;
    // Ids given to the cover's crossing nodes that paths were joined to.
    std::vector<std::uint64_t> sharedNodes;
    std::string code;
    std::string message;
};

}  // namespace morvi::geometry
