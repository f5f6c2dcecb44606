#pragma once

#include "geometry/primitives/point3.h"

namespace morvi::geometry {

// Point and first derivative of a curve at a parameter.
struct CurveEvaluation {
    Point3 point;
    Vector3 derivative;
};

}  // namespace morvi::geometry
