#pragma once

// A crossing point of two intersection branches: no graph chart can be
// certified through it, so the cover leaves its neighbourhood to the branch
// charts that march away from it.

#include "geometry/intersection/intersection_chart.h"

namespace morvi::geometry {

struct SurfaceIntersectionNode {
    // The neighbourhood the cover must not subdivide; the branch charts account
    // for the intersection inside it.
    ParameterBox coveredBox{};
    double u1 = 0.0;
    double v1 = 0.0;
    double u2 = 0.0;
    double v2 = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    // A tight box round the node that the branch charts do not reach into.
    ParameterBox coreBox{};
};

}  // namespace morvi::geometry
