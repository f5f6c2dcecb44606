#pragma once

#include <vector>

namespace morvi::geometry {

// A point of a face's parameter plane (or of a planar face's own frame).
struct PlanePoint {
    double u = 0.0;
    double v = 0.0;
};

// A closed polygon: segment k runs from point k to point (k + 1) mod n.
using BoundPolygon = std::vector<PlanePoint>;

}  // namespace morvi::geometry
