#pragma once

#include <cstdint>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::application {

// Lengths in millimetres, whatever unit the file wrote them in.
struct Ap242ResolvedPoint {
    std::uint64_t instanceId = 0;
    geometry::Point3 point;
};

struct Ap242ResolvedDirection {
    std::uint64_t instanceId = 0;
    geometry::Direction3 direction;
};

struct Ap242ResolvedVector {
    std::uint64_t instanceId = 0;
    geometry::Vector3 vector;
};

struct Ap242ResolvedPlacement {
    std::uint64_t instanceId = 0;
    geometry::AxisPlacement3 placement;
};

// Carries coordinates of the representation that holds item 1 into those of
// the representation that holds item 2.
struct Ap242ItemDefinedTransformation {
    std::uint64_t instanceId = 0;
    std::uint64_t item1 = 0;
    std::uint64_t item2 = 0;
    geometry::Transform3 transform;
};

}  // namespace morvi::application
