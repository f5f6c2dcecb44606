#pragma once

// The prism pairs the freeform engine's stage benchmarks run on.

#include <cstddef>
#include <vector>

#include "topology/boolean/solid_union_operand.h"

namespace morvi::bench {

// Two regular prisms of `totalFaces` faces in all. Turned: the second is
// turned by pi/n and raised by half its height, so that the operands cross.
// Stacked: the second sits on the first, every top edge of one on a bottom
// edge of the other.
[[nodiscard]] std::vector<topology::SolidUnionOperand> freeformPrismPair(std::size_t totalFaces, bool stacked = false);

}  // namespace morvi::bench
