#pragma once

// Even-odd containment of a point in a closed polygon of a parameter plane.

#include <vector>

#include "geometry/primitives/parameter_point2.h"

namespace morvi::geometry {

// True when an odd number of the polygon's edges (the closing edge from the
// last point back to the first implied) have exactly one end strictly above
// the point and cross the horizontal through it strictly to its right. An
// empty polygon contains nothing.
[[nodiscard]] bool pointInPolygon(const ParameterPoint2& point, const std::vector<ParameterPoint2>& polygon) noexcept;

}  // namespace morvi::geometry
