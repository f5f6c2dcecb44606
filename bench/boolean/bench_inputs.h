#pragma once

// The solids every Boolean benchmark runs on, the same for the kernel and
// the reference library.

#include <cstdint>
#include <vector>

#include "tests/topology/boolean/boolean_cases.h"

namespace morvi::bench {

using topology::testing::PrismShape;

// Two overlapping boxes.
[[nodiscard]] std::vector<PrismShape> boxPair();
// A regular n-gon prism and the same prism turned by pi/n and raised by half
// its height.
[[nodiscard]] std::vector<PrismShape> turnedPrismPair(std::size_t n);
// A prism of `faces` faces (an n-gon prism) and a box slot through it.
[[nodiscard]] std::vector<PrismShape> slottedPolyhedron(std::size_t faces);

}  // namespace morvi::bench
