#pragma once
// One sample of an edge's 3-D curve, shared by the two faces that meet at the
// edge so that their triangles meet without cracks.

#include <map>
#include <vector>

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/point3.h"

namespace morvi::display {

struct EdgeSample {
    double parameter = 0.0;
    geometry::Point3 point{0.0, 0.0, 0.0};
};

// The samples of every edge of a body, by edge identity; one table per
// body tessellation, read by every face of the body.
using EdgeSampleTable = std::map<geometry::StableId<geometry::EdgeIdTag>, std::vector<EdgeSample>>;

}  // namespace morvi::display
