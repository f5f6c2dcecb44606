#pragma once

// Bodies for the split and trim tests: a curved spline sheet, a solid of two
// lumps, and the same shapes in the reference library, with its splitter.

#include <cstdint>
#include <memory>
#include <vector>

#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"

namespace morvi::topology::testing {

// A biquadratic B-spline sheet over the square [x0, x0 + size] x [y0, y0 +
// size] with straight edges at height z, its middle control point raised
// by `rise`: z(u, v) = z + 4 rise u (1 - u) v (1 - v), x = x0 + size u,
// y = y0 + size v. Its normal points up.
struct SplineSheetLayout {
    double x0 = -1.0;
    double y0 = -1.0;
    double size = 4.0;
    double z = 1.0;
    double rise = 0.5;
};
[[nodiscard]] SolidUnionOperand splineSheetOperand(std::uint64_t identity, const SplineSheetLayout& layout);

// Blocks by their corners.
struct BlockCorners {
    double x0, y0, z0, x1, y1, z1;
};
// One body made of the given blocks: `cavity` false gives one lump per
// block (a solid body of several lumps is no valid solid here, so it is
// published unvalidated); `cavity` true gives the first block with the
// others as voids, validated.
[[nodiscard]] SolidUnionOperand blocksOperand(std::uint64_t identity, const std::vector<BlockCorners>& blocks,
                                              bool cavity);
// A surface body of squares at z = 0, each {x0, y0, side}: one shell each.
struct SquareAt {
    double x0, y0, side;
};
[[nodiscard]] SolidUnionOperand squaresOperand(std::uint64_t identity, const std::vector<SquareAt>& squares);

// The volume of every body of a B-rep, in body order.
[[nodiscard]] std::vector<double> bodyVolumes(const Brep& brep);

// The volumes of the solids the reference library's splitter makes of the
// block [0, 2]^3 cut by the sheet (a plane z = height over [-1, 3]^2 when
// `spline` is false), ascending; empty without the library.
[[nodiscard]] std::vector<double> referenceSplitVolumes(bool spline, const SplineSheetLayout& layout);

}  // namespace morvi::topology::testing
