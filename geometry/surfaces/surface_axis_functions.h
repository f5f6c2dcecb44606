#pragma once

#include "geometry/primitives/axis_placement3.h"

namespace morvi::geometry {

// Angle of p about the placement's axis from xDirection toward yDirection,
// in [0, 2 pi); a point on the axis gives 0.
[[nodiscard]] double angleAboutSurfaceAxis(const AxisPlacement3& placement, const Point3& p);

// Height of p along the placement's axis.
[[nodiscard]] double heightAlongSurfaceAxis(const AxisPlacement3& placement, const Point3& p);

// cos u x + sin u y of the placement.
[[nodiscard]] Vector3 radialDirection(const AxisPlacement3& placement, double u);

// -sin u x + cos u y of the placement.
[[nodiscard]] Vector3 radialTangent(const AxisPlacement3& placement, double u);

}  // namespace morvi::geometry
