#pragma once

#include "geometry/primitives/parameter_point2.h"

namespace morvi::geometry {

// Point and first derivative of a p-curve at a parameter.
struct ParameterCurveEvaluation {
    ParameterPoint2 point;
    ParameterVector2 derivative;
};

}  // namespace morvi::geometry
