#pragma once
// What the body driver hands every per-face tessellator.

#include <vector>

#include "display/tessellation/edge_sample.h"
#include "display/tessellation/tessellation_settings.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology {
class Brep;
struct Face;
struct FaceBound;
}  // namespace morvi::topology

namespace morvi::display {

struct DisplayMesh;

struct TessellationContext {
    const geometry::AnalyticSurface& surface;
    const topology::Brep& brep;
    const topology::FaceBound& outerBound;
    std::vector<const topology::FaceBound*> innerBounds;
    const EdgeSampleTable& edgeSamples;
    const topology::Face& face;
    // The face's outward side in its shell is the side of Su x Sv.
    bool sameSense = true;
    TessellationTolerances tolerances;
    TessellationLimits limits;
    DisplayMesh& mesh;
};

}  // namespace morvi::display
