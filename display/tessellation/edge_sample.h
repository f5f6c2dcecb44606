#pragma once
// One sample of an edge's 3-D curve, shared by the two faces that meet at the
// edge so that their triangles meet without cracks.

#include "geometry/primitives/point3.h"

namespace morvi::display {

struct EdgeSample {
    double parameter = 0.0;
    geometry::Point3 point{0.0, 0.0, 0.0};
};

}  // namespace morvi::display
