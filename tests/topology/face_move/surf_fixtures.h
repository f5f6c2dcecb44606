#pragma once

// Test support only, no tests here: the tests that use it make the assertions.
// Analytic Surfs in tilted frames away from the origin, so that no formula
// can lean on a world axis.

#include <string>
#include <vector>

#include "topology/face_move/surf.h"

namespace morvi::topology::face_move::testing {

struct NamedSurf {
    std::string name;
    Surf surf;
};

// A unit axis and a unit reference across it, tilted off the world axes.
[[nodiscard]] geometry::Vector3 tiltedAxis();
[[nodiscard]] geometry::Vector3 tiltedReference();

[[nodiscard]] Surf planeSurfAt(const geometry::Point3& origin, const geometry::Vector3& normal,
                               const geometry::Vector3& reference);
[[nodiscard]] Surf cylinderSurfAt(const geometry::Point3& origin, const geometry::Vector3& axis, double radius);
[[nodiscard]] Surf coneSurfAt(const geometry::Point3& origin, const geometry::Vector3& axis, double radius,
                              double halfAngle);
[[nodiscard]] Surf sphereSurfAt(const geometry::Point3& centre, double radius);

// One Surf of each analytic kind (plane, cylinder, cone, sphere, torus).
[[nodiscard]] std::vector<NamedSurf> analyticSurfs();

}  // namespace morvi::topology::face_move::testing
