#pragma once

#include "geometry/primitives/point3.h"

namespace morvi::topology::face_move {

// The memo of the last nearest-point query on one freeform surface. Copies
// of a Surf share one record, so a copy taken into a closure keeps warming
// the same cache.
struct Nearest {
    double u = 0.0;
    double v = 0.0;
    geometry::Point3 query{0.0, 0.0, 0.0};
    bool valid = false;
    geometry::Point3 foot{0.0, 0.0, 0.0};
    geometry::Vector3 normal{0.0, 0.0, 1.0};
    // The query lies off the normal line through the foot (it projects past
    // the surface's boundary).
    bool offsetLeavesNormal = false;
    // Diagonal of the box of a 5 x 5 grid of surface points; a query within
    // a quarter of it starts from the last (u, v).
    double scale = 1e-9;
};

}  // namespace morvi::topology::face_move
