#pragma once

// A certified chart cover of two surfaces turned into connected intersection
// curves: branches of connected charts, each a chain of certified nodes joined
// by fitted paired curves whose ends sit exactly on the nodes.

#include <functional>

#include "geometry/ids/stable_id.h"
#include "geometry/paths/intersection_path_records.h"

namespace morvi::geometry {

class AnalyticSurface;
struct SurfaceIntersectionCover;

// Never throws: every failure, cancellation included, is a code and a
// sentence with no paths. `curveIds` and `cancel` run on the calling thread.
IntersectionPaths reconstructIntersectionPaths(const AnalyticSurface& firstSurface,
                                               const AnalyticSurface& secondSurface,
                                               const SurfaceIntersectionCover& cover, double tolerance,
                                               std::function<CurveId()> curveIds, IntersectionPathLimits limits,
                                               std::function<bool()> cancel);

// The fit tolerance for a path tolerance under the thread's revision.
double pathFitTolerance(double tolerance);

// Closed containment in all four parameters: a shared face counts as inside.
bool parameterBoxInside(const ParameterBox& inner, const ParameterBox& outer);

}  // namespace morvi::geometry
