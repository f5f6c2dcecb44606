#pragma once

// Boolean cases of prisms with exact volumes, shared by the tests that run
// them through the entry and the comparison with the reference library.

#include <string>
#include <vector>

#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/solid_boolean_types.h"

namespace morvi::topology::testing {

// A right prism placed by a rotation about z, then a translation.
struct PrismShape {
    std::vector<XY> outline;
    double z0 = 0.0;
    double z1 = 1.0;
    std::vector<std::vector<XY>> holes;
    double turn = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    double dz = 0.0;
};

struct BooleanCase {
    std::string name;
    SolidBooleanOperation operation;
    std::vector<PrismShape> operands;
    double volume;  // exact; 0 with `empty` for a definitive empty result
    bool empty = false;
    // The engine counts every pair of cells it visits: many-faced prisms need
    // more work than the default limit.
    SolidUnionLimits limits{};
};

[[nodiscard]] PrismShape box(double x0, double y0, double z0, double x1, double y1, double z1);

// Every case of the table: box pairs overlapping, nested, disjoint, touching
// on a face, many-faced prisms, an L-shape minus a slot, a plate with a hole,
// 32 boxes; each operation.
[[nodiscard]] std::vector<BooleanCase> planarBooleanCases();

// The exact volume of a union of axis-aligned boxes (coordinate compression).
[[nodiscard]] double boxUnionVolume(const std::vector<PrismShape>& boxes);

[[nodiscard]] std::vector<SolidUnionOperand> operandsOf(const std::vector<PrismShape>& prismShapes);

}  // namespace morvi::topology::testing
