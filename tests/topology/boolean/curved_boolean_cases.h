#pragma once

// Booleans of curved solids with exact results, shared by the quality test
// that runs them through the entry and the benchmark that times them against
// the reference library. Each operand is a primitive in its own frame
// (blocks by their corners, cylinders about z from z = 0, spheres and tori
// about the origin) and a placement, so that both sides build the same
// solid.

#include <cstddef>
#include <string>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::topology::testing {

struct CurvedPrimitive {
    enum class Kind { block, cylinder, sphere, torus, lidBox };
    Kind kind = Kind::block;
    // block: x0, y0, z0, x1, y1, z1; cylinder: radius, height; sphere:
    // radius; torus: major, minor radius; lidBox: sx, sy, sz, bump (the box
    // [0, sx] x [0, sy] x [0, sz] under a biquadratic lid raised by bump).
    std::vector<double> size;
    geometry::Transform3 placement = geometry::Transform3::identity();
};

struct CurvedBooleanCase {
    std::string name;
    SolidBooleanOperation operation = SolidBooleanOperation::unite;
    std::vector<CurvedPrimitive> operands;
    double volume = 0.0;
    double area = 0.0;
    std::size_t faces = 0;
};

// The operand `identity` (its B-rep in a namespace of its own).
[[nodiscard]] SolidUnionOperand curvedOperand(const CurvedPrimitive& primitive, std::uint64_t identity);
[[nodiscard]] std::vector<SolidUnionOperand> curvedOperands(const std::vector<CurvedPrimitive>& primitives);

// Cylinders through a cube along each axis and tilted, with their seams
// turned every way, two crossing cylinders, a sphere and a cylinder, a torus cut by a
// box and halved on its seam circle, a box with a spline lid notched, a box
// minus a sphere at a corner and a box drilled by two crossing cylinders at
// once.
[[nodiscard]] std::vector<CurvedBooleanCase> curvedSolidBooleanCases();

// The block [0, 4 n] x [0, 4] x [0, 2] and n spheres of radius 1 centred on
// its top face at x = 2, 6, ..., each tilted so that its poles stay off the
// block: the body one Boolean cuts by n tools.
[[nodiscard]] std::vector<CurvedPrimitive> dimpledBlock(std::size_t n);

// Two spline solids of k + 2 faces each: a sector swept 1.8 radians about
// z by a k-gon profile round the circle of radius 1 about
// (r, z) = (3, 0) (its swept faces exact rational splines), and the same
// sector stood up across it so that the two tubes cross at right angles.
// The second is placed by `turned`.
struct SplineSectorPair {
    std::vector<SolidUnionOperand> operands;
    geometry::Transform3 turned;
};
[[nodiscard]] SplineSectorPair splineSectorPair(std::size_t k);

}  // namespace morvi::topology::testing
