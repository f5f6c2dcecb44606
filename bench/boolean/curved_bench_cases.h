#pragma once

// The curved Booleans the kernel and the reference library are timed on:
// a selection of the curved quality cases, and the block cut by n spheres.

#include <cstddef>
#include <vector>

#include "tests/topology/boolean/curved_boolean_cases.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::bench {

[[nodiscard]] const std::vector<topology::testing::CurvedBooleanCase>& curvedBenchCases();

// The exact volume of the block of dimpledBlock(n) minus its n spheres
// (each removes a half ball).
[[nodiscard]] double dimpledBlockVolume(std::size_t n);

// The result of a Boolean in turn as the base operand of the next (its
// identity the step number, in its own B-rep).
[[nodiscard]] topology::SolidUnionOperand dimpledBlockStep(const topology::SolidUnionResult& result, std::size_t step);

// Two spline solids of k + 2 faces each: a sector swept a quarter and a
// half turn about z by a k-gon profile round the circle of radius 1 about
// (r, z) = (3, 0) (its swept faces exact rational splines), and the same
// sector stood up across it so that the two tubes cross at right angles.
// The second is placed by `turned`.
struct SplineSectorPair {
    std::vector<topology::SolidUnionOperand> operands;
    geometry::Transform3 turned;
};
[[nodiscard]] SplineSectorPair splineSectorPair(std::size_t k);

}  // namespace morvi::bench
