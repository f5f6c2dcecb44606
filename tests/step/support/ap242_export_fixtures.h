#pragma once

// Test support only, no tests here: the tests that use it make the assertions.
// Solids and a sheet for the export tests, each built through the B-rep
// builder's validation, with the volume (or area) that closed-form geometry
// gives them.

#include <cstdint>
#include <memory>

#include "topology/brep/brep.h"

namespace morvi::step::test {

struct ExportFixture {
    std::shared_ptr<const topology::Brep> brep;
    topology::BodyId body;
    double volume = 0.0;  // the sheet's area for an open sheet
};

// A frustum about the z axis from radius r0 at z = 0 to z = h, its band on
// a cone of `semiAngle` with line p-curves (the seam's two among them).
[[nodiscard]] ExportFixture makeConeFrustum(std::uint64_t idNamespace, double r0, double h, double semiAngle);
// The same frustum with its band on a surface of revolution whose profile
// is the parameter line from (r0, 0) to (r1, h).
[[nodiscard]] ExportFixture makeRevolvedFrustum(std::uint64_t idNamespace, double r0, double r1, double h);
// The unit cube with its top face on a flat bilinear B-spline surface.
[[nodiscard]] ExportFixture makeSplineTopCube(std::uint64_t idNamespace);
// A cube of side `outer` with a cubic void of side `inner` at its centre.
[[nodiscard]] ExportFixture makeBoxWithVoid(std::uint64_t idNamespace, double outer, double inner);
// One open planar square sheet of side `side` in the plane z = 0.
[[nodiscard]] ExportFixture makeSquareSheet(std::uint64_t idNamespace, double side);

}  // namespace morvi::step::test
