#pragma once
// Display tessellation of a B-rep: one mesh per body, every edge sampled
// once and shared by its faces, every face triangulated by the tessellator
// its surface kind and trims call for, and the feature edges written as
// segments. Every failure throws (std::invalid_argument for data that
// cannot be tessellated, std::length_error for a limit, std::runtime_error
// for cancellation and non-convergence); no partial mesh is returned.

#include <vector>

#include "display/tessellation/display_mesh.h"
#include "display/tessellation/tessellation_guards.h"
#include "display/tessellation/tessellation_settings.h"

namespace morvi::topology {
class Brep;
struct Body;
}  // namespace morvi::topology

namespace morvi::display {

struct TessellationContext;

// One mesh per body, in body-table order. The vertex, triangle and
// edge-segment limits bind the total of the call, the edge-sample limit
// each body. Throws "Tessellation tolerances are invalid" before looking at
// anything else.
[[nodiscard]] std::vector<DisplayMesh> tessellateBrep(const topology::Brep& brep,
                                                      const TessellationTolerances& tolerances,
                                                      const TessellationLimits& limits,
                                                      const CancelCallback& cancel = {});

// One body; samples only the edges the body's faces use, so the edge-sample
// limit counts this body's edges alone.
[[nodiscard]] DisplayMesh tessellateBody(const topology::Brep& brep, const topology::Body& body,
                                         const TessellationTolerances& tolerances, const TessellationLimits& limits,
                                         const CancelCallback& cancel = {});

// Cones, spheres and tori to their analytic tessellator; false for other
// kinds and for faces it declines.
bool dispatchAnalyticFace(const TessellationContext& context);

}  // namespace morvi::display
