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

using topology::testing::SplineSectorPair;
using topology::testing::splineSectorPair;

}  // namespace morvi::bench
