#pragma once

// Intersections answered in closed form before any subdivision: circles of a
// plane across the axis of a cylinder, cone or torus; circles of two coaxial
// surfaces of revolution; and straight lines of a plane along a cylinder or
// through a cone's axis and of two parallel cylinders.
//
// Each answer is optional: absent means "not this case, or not certifiable
// here" (the caller goes on with its general method); present and empty
// proves that the surfaces do not meet inside the rectangles; present with
// charts covers the whole intersection inside them.

#include <optional>
#include <vector>

#include "geometry/intersection/intersection_chart.h"

namespace morvi::geometry {

class AnalyticSurface;

using OptionalCharts = std::optional<std::vector<SurfaceIntersectionChart>>;

OptionalCharts circleMeetingCharts(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                                   const AnalyticSurface& surface2, const PatchRectangle& rectangle2);

// Sets `seamConflict` when two seams meet on a circle the surfaces share.
OptionalCharts coaxialMeetingCharts(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                                    const AnalyticSurface& surface2, const PatchRectangle& rectangle2,
                                    bool& seamConflict);

OptionalCharts closedFormMeetingCharts(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                                       const AnalyticSurface& surface2, const PatchRectangle& rectangle2,
                                       bool& seamConflict);

}  // namespace morvi::geometry
