#pragma once

// The infinite surface of one tapered side wall on one side of the sketch
// plane: a plane leaning in from a profile line, or a cone about an arc's
// centre whose radius follows the arc's offset with height.

#include <cstdint>

#include "geometry/primitives/point3.h"

namespace morvi::topology {

struct TaperWallSurface {
    std::uint64_t kind = 0;  // 0 plane, 1 cone
    // Plane: a point of it on the sketch plane; cone: the arc centre there.
    geometry::Point3 origin{0.0, 0.0, 0.0};
    geometry::Vector3 normal{0.0, 0.0, 1.0};     // plane: unit, away from the material
    geometry::Vector3 direction{1.0, 0.0, 0.0};  // plane: unit, along the base line
    geometry::Vector3 axis{0.0, 0.0, 1.0};       // cone: unit, the radius grows along it
    double radius = 0.0;                         // cone: radius on the sketch plane
    double halfAngle = 0.0;                      // cone: the absolute taper angle, radians
    std::int32_t sense = 1;                      // cone: +1 axis along the sketch normal, -1 against it

    // The unit normal at a point of the surface (away from the cone's axis,
    // tilted by the half angle). A point on a cone's axis has none ("Vector
    // divisor must be finite and non-zero").
    [[nodiscard]] geometry::Vector3 normalAt(const geometry::Point3& point) const;
    // The distance from the surface along its normal, positive outside.
    [[nodiscard]] double signedDistance(const geometry::Point3& point) const;
};

}  // namespace morvi::topology
