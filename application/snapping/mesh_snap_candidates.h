#pragma once

// Snap candidates a planar sketch takes from display meshes: the vertices and
// the edge curves their feature edges carry.

#include <vector>

#include "application/snapping/sketch_snap_candidate.h"
#include "display/tessellation/display_mesh.h"

namespace morvi::document {
class SketchFeature;
}

namespace morvi::application {

// One vertex candidate (kind 3) per distinct end vertex of the meshes' edge
// segments and one curve candidate (kind 4) per distinct edge, placed at the
// middle of its first segment; on the plane when within `tolerance` of it
// (an edge when all its segment ends are). Off-plane candidates are kept:
// callers choose what to do with them.
[[nodiscard]] std::vector<SketchSnapCandidate> meshSnapCandidates(const document::SketchFeature& sketch,
                                                                  const std::vector<display::DisplayMesh>& meshes,
                                                                  double tolerance);

}  // namespace morvi::application
