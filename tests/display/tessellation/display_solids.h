#pragma once
// Test support only, no tests here: the tests that use it make the assertions.
// Solids and sheets the display tests need beyond the topology fixtures: a
// disc bounded by one whole circle, a truncated cone, a spherical dome over
// a disc, and two B-reps joined into one with a body each.

#include <cstdint>
#include <memory>

#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::display::testing {

using topology::testing::PlanarSolid;

// A sheet: one planar face at z = 0 bounded by a single circle edge.
[[nodiscard]] PlanarSolid makeDiscSheet(std::uint64_t idNamespace, double radius);
// A cone about z widening from radius r0 at z = 0 to r1 > r0 at z = height,
// closed by two
// discs; the band runs its seam at angle 0 like the cylinder fixture.
[[nodiscard]] PlanarSolid makeFrustum(std::uint64_t idNamespace, double r0, double r1, double height);
// The part of the sphere of `radius` above latitude `latitude`, closed by a
// disc: the dome's face is bounded by one seamless circle. Published
// without validation.
[[nodiscard]] PlanarSolid makeDome(std::uint64_t idNamespace, double radius, double latitude);
using topology::testing::joinBreps;

}  // namespace morvi::display::testing
