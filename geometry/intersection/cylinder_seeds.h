#pragma once

// Closed-form seed charts of a cylinder against a cone with a parallel axis,
// against a second cylinder with a crossed axis, and against a ruled B-spline
// surface. Each returns certified charts only, with the two surfaces in the
// order given; empty when the pair is not handled or nothing certified.
// `cancel`, when given and true, stops a seed early.

#include <functional>
#include <vector>

#include "geometry/intersection/intersection_chart.h"

namespace morvi::geometry {

class AnalyticSurface;

// From kRevisionCylinderSeeds on; graphs over the cone's angle.
std::vector<SurfaceIntersectionChart> seedConeCylinderCharts(const AnalyticSurface& surface1,
                                                             const PatchRectangle& rectangle1,
                                                             const AnalyticSurface& surface2,
                                                             const PatchRectangle& rectangle2,
                                                             const std::function<bool()>& cancel = {});

// From kRevisionCylinderSeeds on; graphs over each cylinder's angle in turn.
std::vector<SurfaceIntersectionChart> seedCrossedCylinderCharts(const AnalyticSurface& surface1,
                                                                const PatchRectangle& rectangle1,
                                                                const AnalyticSurface& surface2,
                                                                const PatchRectangle& rectangle2,
                                                                const std::function<bool()>& cancel = {});

// From kRevisionRuledSplineCylinderSeed on; graphs over the spline's rail parameter.
std::vector<SurfaceIntersectionChart> seedRuledSplineCylinderCharts(const AnalyticSurface& surface1,
                                                                    const PatchRectangle& rectangle1,
                                                                    const AnalyticSurface& surface2,
                                                                    const PatchRectangle& rectangle2,
                                                                    const std::function<bool()>& cancel = {});

}  // namespace morvi::geometry
