#pragma once

// Booleans of prisms with round, slotted and spline sections, with their
// exact volumes and vertex positions; shared by the tests that run them
// through the Boolean entry, the comparison with the reference library and
// the benchmark.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/primitives/point3.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::topology::testing {

// A prism over a profile from z0 to z1, or (band) a cylinder over a circle
// profile whose side is one face with a seam.
struct CurvedOperand {
    Profile outline;
    std::vector<Profile> holes;
    double z0 = 0.0;
    double z1 = 1.0;
    bool band = false;
};

struct CurvedCase {
    std::string name;
    SolidBooleanOperation operation;
    std::vector<CurvedOperand> operands;
    // Exact; 0 for a definitive empty result.
    double volume = 0.0;
    // Every vertex of the result, each within 1e-9 of one of these and each
    // of these within 1e-9 of a vertex; empty: not checked.
    std::vector<geometry::Point3> vertices;
    std::size_t bodies = 1;
    SolidUnionLimits limits{};
};

// The case table: plates with 1, 10 and 100 holes, a slot, a lens, a box
// with a half disc, coincident edges, spline sections rational and not, a
// cavity, a ring, a circle tangent to a line.
[[nodiscard]] std::vector<CurvedCase> curvedBooleanCases();

// A 2n x n plate (n = ceil(sqrt(count / 2))) cut by `count` round tools.
[[nodiscard]] CurvedCase plateWithHoles(std::size_t count);

[[nodiscard]] PlanarSolid makeCurvedOperand(std::uint64_t idNamespace, const CurvedOperand& operand);
[[nodiscard]] std::vector<SolidUnionOperand> curvedOperands(const std::vector<CurvedOperand>& operands);

// The points at both heights.
[[nodiscard]] std::vector<geometry::Point3> atHeights(const std::vector<XY>& points, double z0, double z1);

}  // namespace morvi::topology::testing
