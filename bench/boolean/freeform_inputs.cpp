#include "bench/boolean/freeform_inputs.h"

#include <numbers>

#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::bench {

std::vector<topology::SolidUnionOperand> freeformPrismPair(std::size_t totalFaces, bool stacked) {
    const std::size_t sides = totalFaces / 2 - 2;
    const auto outline = topology::testing::regularPolygon(sides, 2.0);
    const topology::testing::PlanarSolid lower = topology::testing::makePrism(11, outline, 0.0, 2.0);
    const topology::testing::PlanarSolid upper = topology::testing::makePrism(12, outline, 0.0, 2.0);
    const geometry::Transform3 placement =
        stacked ? topology::testing::translation(0, 0, 2)
                : topology::testing::translation(0, 0, 1) *
                      topology::testing::rotationZ(std::numbers::pi / static_cast<double>(sides));
    return {topology::testing::operandOf(lower, 1), topology::testing::operandOf(upper, 2, placement)};
}

}  // namespace morvi::bench
