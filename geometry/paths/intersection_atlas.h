#pragma once

// Tracing a branch that is not a graph over one common parameter: a walk
// chart by chart along each chart's own graph axis, with certified nodes
// where it leaves a chart and a proof that the pieces cover every chart.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "geometry/paths/intersection_path_records.h"
#include "geometry/paths/path_nodes.h"

namespace morvi::geometry {

class AnalyticSurface;

struct AtlasPiece {
    SurfaceIntersectionChart chart;  // graph-axis interval narrowed to the walked range
    IntersectionPathNode start;
    IntersectionPathNode end;
    bool forward = true;  // walked toward increasing graph-axis values
};

// Throws std::runtime_error with a fixed text on every failure.
OrderedIntersectionPath reconstructAtlas(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                         std::span<const SurfaceIntersectionChart> charts, double tolerance,
                                         const CurveIdSource& curveIds, const IntersectionPathLimits& limits,
                                         PathCallState& state, const std::function<bool()>& cancel);

// The transition from chart `current` at root `root` into `candidate`; the
// new walking direction when there is one.
struct AtlasTransition {
    bool found = false;
    bool increasing = true;
};
AtlasTransition findAtlasTransition(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                    const SurfaceIntersectionChart& current, const SurfaceIntersectionChart& candidate,
                                    const SurfaceIntersectionChart& root, bool increasing);

}  // namespace morvi::geometry
