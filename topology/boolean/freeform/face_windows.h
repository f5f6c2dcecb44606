#pragma once

// The working parameter window of a face and the surface metric over it: a
// certified bound of how fast the surface point moves with (u, v), from
// which the face's parameter tolerance follows.

#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology::freeform_detail {

class Engine;

// The window of a face over its trim box: planes get a margin of an eighth
// of the box (at least an eighth of a unit), cylinders an eighth inside
// their own domain, every other surface its whole domain.
[[nodiscard]] geometry::SurfaceParameterDomain faceWindow(const geometry::AnalyticSurface& surface,
                                                          const geometry::SurfaceParameterDomain& trimBox,
                                                          bool sheetMode);

// Each raises `metric` to the largest patch bound over the window: the sum
// over x, y and z of the largest |d/du| plus the largest |d/dv|, every sum
// rounded upward. The engine is polled before each patch; more patches than
// its item limit fail with ("union_budget", "Face patch budget exceeded").
void analyticSurfaceMetric(const geometry::SurfaceParameterDomain& window, Engine& engine,
                           const geometry::AnalyticSurface& surface, double& metric);
void splineSurfaceMetric(const geometry::SurfaceParameterDomain& window, Engine& engine,
                         const geometry::AnalyticSurface& surface, double& metric);
void revolutionSurfaceMetric(const geometry::SurfaceParameterDomain& window, Engine& engine,
                             const geometry::AnalyticSurface& surface, double& metric);

// The routine for the surface's kind, from a metric of 0.
[[nodiscard]] double surfaceMetric(const geometry::SurfaceParameterDomain& window, Engine& engine,
                                   const geometry::AnalyticSurface& surface);

}  // namespace morvi::topology::freeform_detail
