#include "tests/topology/boolean/finishing/finishing_cases.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "tests/topology/support/curved_prism_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::topology::testing {

namespace {

constexpr double finishingPi = std::numbers::pi;

SolidUnionLimits roomyFinishingLimits(std::size_t operands) {
    SolidUnionLimits limits;
    limits.maxOperands = std::max<std::size_t>(32, operands);
    limits.maxFaces = std::max<std::size_t>(256, 16 * operands);
    limits.maxPlanes = std::max<std::size_t>(256, 16 * operands);
    limits.maxWork = 4000000000ull;
    return limits;
}

}  // namespace

CurvedOperand block(double x0, double y0, double z0, double x1, double y1, double z1) {
    return {rectangleProfile(x0, y0, x1, y1), {}, z0, z1, false};
}

CurvedOperand post(double cx, double cy, double r, double z0, double z1) {
    return {circleProfile({cx, cy}, r, true), {}, z0, z1, true};
}

FinishingCase pocketedPlate(std::size_t perSide) {
    const double pitch = 2.0;
    const double side = pitch * static_cast<double>(perSide);
    FinishingCase c{"pocketed plate", SolidBooleanOperation::subtract, {block(0, 0, 0, side, side, 2)}, 0.0, 0, 0};
    for (std::size_t i = 0; i < perSide; ++i)
        for (std::size_t j = 0; j < perSide; ++j)
            c.operands.push_back(
                post(pitch * static_cast<double>(i) + 1, pitch * static_cast<double>(j) + 1, 0.5, 1, 3));
    const double n = static_cast<double>(perSide * perSide);
    c.volume = side * side * 2 - n * finishingPi * 0.25;
    // Bottom, four sides, the top with a hole per pocket; a floor and a wall per pocket.
    c.mergedFaces = 6 + 2 * perSide * perSide;
    c.planarFaces = 6 + perSide * perSide;
    c.limits = roomyFinishingLimits(c.operands.size());
    return c;
}

FinishingCase stackedPosts(std::size_t count) {
    FinishingCase c{"stacked posts", SolidBooleanOperation::unite, {}, 0.0, 3, 2};
    for (std::size_t i = 0; i < count; ++i)
        c.operands.push_back(post(0, 0, 1, static_cast<double>(i), static_cast<double>(i + 1)));
    c.volume = finishingPi * static_cast<double>(count);
    c.limits = roomyFinishingLimits(count);
    return c;
}

FinishingCase boredByStackedPosts(std::size_t count) {
    const double height = static_cast<double>(count);
    FinishingCase c{"block bored by stacked posts",
                    SolidBooleanOperation::subtract,
                    {block(-2, -2, 0, 2, 2, height)},
                    16 * height - finishingPi * height,
                    7,
                    6};
    for (std::size_t i = 0; i < count; ++i)
        c.operands.push_back(post(0, 0, 1, static_cast<double>(i), static_cast<double>(i + 1)));
    c.limits = roomyFinishingLimits(count + 1);
    return c;
}

std::vector<FinishingCase> coplanarFinishingCases() {
    using Op = SolidBooleanOperation;
    std::vector<FinishingCase> cases;
    cases.push_back({"plate with a round pocket",
                     Op::subtract,
                     {block(0, 0, 0, 4, 4, 1), post(2, 2, 1, 0.5, 2)},
                     16 - finishingPi * 0.5,
                     8,
                     7});
    // Two unit discs one apart: the union's area is 4 pi / 3 + sqrt(3) / 2.
    cases.push_back({"two overlapping posts",
                     Op::unite,
                     {post(0, 0, 1, 0, 1), post(1, 0, 1, 0, 1)},
                     4 * finishingPi / 3 + std::sqrt(3.0) / 2,
                     4,
                     2});
    cases.push_back({"post half sunk into a block",
                     Op::unite,
                     {block(0, 0, 0, 2, 2, 1), post(2, 1, 0.5, 0, 1)},
                     4 + finishingPi / 8,
                     8,
                     7});
    FinishingCase pockets = pocketedPlate(3);
    pockets.name = "plate with nine round pockets";
    cases.push_back(std::move(pockets));
    return cases;
}

SolidUnionResult runFinishingCase(const FinishingCase& c, SolidUnionCanonicalization canonicalization,
                                  std::function<bool()> cancel) {
    const std::vector<SolidUnionOperand> operands = curvedOperands(c.operands);
    return evaluateSolidBoolean(c.operation, operands, 900, {}, c.limits, std::move(cancel), canonicalization);
}

}  // namespace morvi::topology::testing
