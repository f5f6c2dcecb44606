#pragma once

// What the assembly around a part edited in place offers a planar sketch for
// snapping: the context meshes' vertices and edges, and the centres of their
// circular edges.

#include <vector>

#include "application/snapping/sketch_snap_candidate.h"

namespace morvi::document {
class SketchFeature;
}

namespace morvi::measurement {

struct ContextBodies;

// Context vertices (16), curves (17) carrying their exact curve and
// placement, and centres (18) of circles; an off-plane centre only when asked
// for.
[[nodiscard]] std::vector<application::SketchSnapCandidate> contextSnapCandidates(
    const document::SketchFeature& sketch, const ContextBodies& context, double tolerance,
    bool includeOffPlaneCentres);

}  // namespace morvi::measurement
