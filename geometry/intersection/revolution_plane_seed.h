#pragma once

// Closed-form charts of a plane and a surface of revolution whose axis is
// parallel to the plane: for each profile parameter v the curve has the two
// angles u = φ ± arccos(−d / (R(v)·w)), each a graph over v.

#include <functional>
#include <vector>

#include "geometry/intersection/intersection_chart.h"

namespace morvi::geometry {

class AnalyticSurface;

// Certified charts only, carrying the surfaces in the order given; empty when
// the pair is not handled here or nothing certified. The cover asks for them
// from kRevisionRevolutionPlaneSeed on.
// `cancel`, when given and true, stops the seed early with the charts made so
// far (the cover's own cells never depend on seed charts being complete).
std::vector<SurfaceIntersectionChart> seedRevolutionPlaneCharts(const AnalyticSurface& surface1,
                                                                const PatchRectangle& rectangle1,
                                                                const AnalyticSurface& surface2,
                                                                const PatchRectangle& rectangle2,
                                                                const std::function<bool()>& cancel = {});

}  // namespace morvi::geometry
