#pragma once

// Test support only, no tests here: the tests that use it make the assertions.
// Seeded random pairs of primitive solids (boxes, convex and star prisms,
// cylinders, spheres, tori) of random sizes under random rigid placements,
// for the differential test against the reference library and the
// benchmark; and the special positions with closed-form volumes.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::topology::testing {

struct RandomPrimitive {
    enum class Kind { box, convexPrism, starPrism, cylinder, sphere, torus };
    Kind kind = Kind::box;
    // box: sx, sy, sz (centred); cylinder: radius, height (from z = 0);
    // sphere: radius; torus: major, minor radius (about the origin);
    // prisms: height (z centred), with `outline`.
    std::vector<double> size;
    std::vector<XY> outline;
    // From the kind's own frame to the model.
    geometry::Transform3 placement = geometry::Transform3::identity();

    [[nodiscard]] double volume() const;
    [[nodiscard]] bool curved() const { return kind >= Kind::cylinder; }
};

[[nodiscard]] const char* kindName(RandomPrimitive::Kind kind);

struct RandomPair {
    std::size_t index = 0;
    RandomPrimitive first;
    RandomPrimitive second;
    // "planar-planar", "planar-curved" or "curved-curved".
    [[nodiscard]] std::string category() const;
};

// Pair i is drawn from its own seed (seed + i), so any pair can be rerun
// alone.
[[nodiscard]] RandomPair randomPrimitivePair(std::uint64_t seed, std::size_t index);

[[nodiscard]] SolidUnionOperand randomPrimitiveOperand(const RandomPrimitive& primitive, std::uint64_t identity);

// A special position: two operands, an operation and the exact volume of
// the result; `manifold` false where the true result is no manifold solid
// (a refusal is then the right answer).
struct SpecialPosition {
    std::string name;
    SolidBooleanOperation operation = SolidBooleanOperation::unite;
    RandomPrimitive first;
    RandomPrimitive second;
    double volume = 0.0;
    bool manifold = true;
};

[[nodiscard]] std::vector<SpecialPosition> specialPositions();

// Rotation taking z to `axis` (normalised), then translation by (x, y, z).
[[nodiscard]] geometry::Transform3 placedAlong(double ax, double ay, double az, double x, double y, double z);

}  // namespace morvi::topology::testing
