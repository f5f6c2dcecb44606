#pragma once

#include <functional>

#include "geometry/primitives/point3.h"

namespace morvi::topology::face_move {

// One scalar condition on a point: the residual is zero on the constrained
// set and signed; the gradient is the residual's.
struct Constraint {
    std::function<double(const geometry::Point3&)> residual;
    std::function<geometry::Vector3(const geometry::Point3&)> gradient;
};

}  // namespace morvi::topology::face_move
