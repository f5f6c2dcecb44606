#include "bench/boolean/contact_inputs.h"

namespace morvi::bench {

using topology::SolidBooleanOperation;
using topology::testing::circleOutline;
using topology::testing::rectangleOutline;

const std::vector<ContactCase>& contactCases() {
    static const std::vector<ContactCase> cases = [] {
        const auto block = rectangleOutline(0, 0, 10, 10);
        const auto squareHole = rectangleOutline(4, 4, 6, 6);
        return std::vector<ContactCase>{
            {"pocket", SolidBooleanOperation::subtract, {{block, 0, 10}, {rectangleOutline(2, 2, 8, 8), 7, 10}}, true},
            {"boss", SolidBooleanOperation::unite, {{block, 0, 2}, {rectangleOutline(4, 4, 6, 6), 2, 6}}, true},
            {"square_rim_pocket",
             SolidBooleanOperation::subtract,
             {{block, 0, 5, {squareHole}}, {rectangleOutline(3, 3, 7, 7), 3, 5, {squareHole}}},
             true},
            {"square_tube_on_plate",
             SolidBooleanOperation::unite,
             {{block, 0, 2, {squareHole}}, {rectangleOutline(3, 3, 7, 7), 2, 4, {squareHole}}},
             true},
            {"counterbore", SolidBooleanOperation::subtract, {{block, 0, 10}, {circleOutline(5, 5, 2), 7, 10}}},
            {"round_boss", SolidBooleanOperation::unite, {{block, 0, 2}, {circleOutline(5, 5, 2), 2, 6}}},
            {"rim_counterbore",
             SolidBooleanOperation::subtract,
             {{block, 0, 5, {circleOutline(5, 5, 1)}}, {circleOutline(5, 5, 2), 3, 5, {circleOutline(5, 5, 1)}}}},
            {"tube_on_plate",
             SolidBooleanOperation::unite,
             {{block, 0, 2, {circleOutline(5, 5, 1)}}, {circleOutline(5, 5, 2), 2, 5, {circleOutline(5, 5, 1)}}}},
        };
    }();
    return cases;
}

std::vector<topology::SolidUnionOperand> contactOperands(const ContactCase& c) {
    std::vector<topology::SolidUnionOperand> operands;
    std::uint64_t identity = 1;
    for (const ExtrudedShape& s : c.solids) {
        const auto solid = topology::testing::makeExtrusion(100 + identity, s.outer, s.z0, s.z1, s.holes, s.blind);
        operands.push_back(topology::testing::operandOf(solid, identity++));
    }
    return operands;
}

}  // namespace morvi::bench
