#pragma once

#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology {

// The surface point and first partials at (u, v), each parameter snapped
// onto its domain end when it lies outside by at most max(width, 1) * 1e-12;
// a parameter further outside reaches the evaluator, which refuses it.
// Planes are evaluated as they are.
[[nodiscard]] geometry::SurfaceDerivatives evaluateSurfaceNear(const geometry::AnalyticSurface& surface, double u,
                                                               double v);

// The same for a walk that runs continuously across a seam: the angle is
// taken as it is, every other parameter clamped onto its domain.
// Used where a parameter walk runs continuously across a seam.
[[nodiscard]] geometry::SurfaceDerivatives evaluateSurfaceUnbounded(const geometry::AnalyticSurface& surface, double u,
                                                                    double v);

}  // namespace morvi::topology
