#pragma once

// The flush-contact cases the planar contact benchmarks run on, the same for
// the kernel and the reference library: solids extruded along z from
// polygon and circle outlines, with through and blind round holes.

#include <string>
#include <vector>

#include "tests/topology/support/contact_solid_fixtures.h"
#include "topology/boolean/solid_boolean_types.h"

namespace morvi::bench {

struct ExtrudedShape {
    topology::testing::Outline outer;
    double z0 = 0.0;
    double z1 = 1.0;
    std::vector<topology::testing::Outline> holes{};
    std::vector<topology::testing::BlindHole> blind{};
};

struct ContactCase {
    std::string name;
    topology::SolidBooleanOperation operation;
    std::vector<ExtrudedShape> solids;
    // Every face a plane: the entry takes the polyhedral engine, which the
    // contact engines are timed against.
    bool planar = false;
};

// Index i of the benchmarks' first argument.
[[nodiscard]] const std::vector<ContactCase>& contactCases();

[[nodiscard]] std::vector<topology::SolidUnionOperand> contactOperands(const ContactCase& c);

}  // namespace morvi::bench
