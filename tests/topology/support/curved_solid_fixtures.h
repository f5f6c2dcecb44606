#pragma once

// Closed curved solids for the Booleans of operands bounded by spheres,
// tori, cylinders and cones, and a volume oracle for bodies made of planar
// faces and of curved faces that cover their whole surface domain.

#include <cstdint>

#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::topology::testing {

// A sphere of `radius` about the origin: one face bounded by its seam
// meridian used twice; published validated.
[[nodiscard]] PlanarSolid makeSphereSolid(std::uint64_t idNamespace, double radius);
// A torus about the z axis: one face bounded by its seam circles.
[[nodiscard]] PlanarSolid makeTorusSolid(std::uint64_t idNamespace, double majorRadius, double minorRadius);
// A cylinder about the z axis from z = 0 to `height`, its seam at angle 0,
// closed by two discs.
[[nodiscard]] PlanarSolid makeCylinderSolid(std::uint64_t idNamespace, double radius, double height);

// A quarter-round bar lying along x from 0 to `length`: the quarter of the
// cylinder of `radius` about the x axis where y >= 0 and z >= 0, with the
// band's u = 0 ruling on the floor z = 0; published validated.
[[nodiscard]] PlanarSolid makeQuarterRoundBar(std::uint64_t idNamespace, double radius, double length);

// An open band of the cylinder of radius 1 about the z axis, 0 <= z <= 4,
// with a rectangular window (-0.3 <= u <= 0.3, 1 <= z <= 3) across its
// seam: the seam is two straight pieces, each ending on the window's edges.
// A sheet body, published validated.
struct WindowedBand {
    PlanarSolid sheet;
    EdgeId lowerSeam;
    EdgeId upperSeam;
};
[[nodiscard]] WindowedBand makeWindowedBand(std::uint64_t idNamespace);

// The volume a B-rep's shells enclose (voids negative), as the flux of P / 3
// through its faces: a planar face by the vector area its loops sweep, a
// curved face by Gauss-Legendre quadrature over its surface's whole domain.
// The orientation comes from the loops (planar faces) and from the face
// sense (curved faces); the B-rep's own volume code is not used. Throws
// std::invalid_argument for a curved face that does not cover its domain.
[[nodiscard]] double fluxVolume(const Brep& brep);

// A rotation by `angle` about the x axis through the origin.
[[nodiscard]] geometry::Transform3 rotationX(double angle);

}  // namespace morvi::topology::testing
