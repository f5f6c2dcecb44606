#pragma once

#include "geometry/primitives/point3.h"

namespace morvi::document {

// What the feature tree and the agent report of a Helical Curve or a Curve:
// its ends and its length, in the curve's coordinates and unit.
struct CurveMeasure {
    geometry::Point3 start{0.0, 0.0, 0.0};
    geometry::Point3 end{0.0, 0.0, 0.0};
    double length = 0.0;

    friend bool operator==(const CurveMeasure&, const CurveMeasure&) = default;
};

}  // namespace morvi::document
