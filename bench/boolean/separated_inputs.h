#pragma once

// Curved solids whose boundaries are apart (nested or disjoint), the same for
// the kernel and the reference library: boxes, spheres, cylinders and tori,
// each placed by a translation.

#include <string>
#include <vector>

#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::bench {

struct CurvedSolidShape {
    enum class Kind { box, sphere, cylinder, torus } kind = Kind::box;
    // Box: the corner opposite the origin corner (x1, y1, z1), from (x0, y0, z0).
    double x0 = 0, y0 = 0, z0 = 0, x1 = 1, y1 = 1, z1 = 1;
    // Sphere radius; cylinder radius and height (about z from 0); torus
    // major and minor radii.
    double a = 1, b = 1;
    double dx = 0, dy = 0, dz = 0;
};

struct SeparatedCase {
    std::string name;
    topology::SolidBooleanOperation operation;
    std::vector<CurvedSolidShape> solids;
    double volume;  // exact
};

// Index i of the benchmarks' first argument.
[[nodiscard]] const std::vector<SeparatedCase>& separatedCases();

[[nodiscard]] std::vector<topology::SolidUnionOperand> separatedOperands(const SeparatedCase& c);

}  // namespace morvi::bench
