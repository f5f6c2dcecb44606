#pragma once

#include <functional>

#include "geometry/primitives/point3.h"

namespace morvi::topology::face_move {

// An old edge curve placed where the body stands and continued past its
// ends: the point function clamps its parameter to [low, high].
struct Reach {
    std::function<geometry::Point3(double)> point;
    double low = 0.0;
    double high = 0.0;
};

}  // namespace morvi::topology::face_move
