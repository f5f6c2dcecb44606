// Near-contact snapping: the translations that close gaps far below the
// linear tolerance, checked against the gaps the fixtures were built with;
// and through the solid Boolean entry, operands a hair apart that combine as
// if they touched.

#include "topology/boolean/snapping/near_contact_snapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

BrepValidationPolicy linearTolerance(double linear) {
    BrepValidationPolicy policy;
    policy.tolerance.linear = linear;
    return policy;
}

void expectTranslation(const PlanarContactSnap& snap, double x, double y, double z) {
    EXPECT_NEAR(snap.translation.x(), x, 1e-15);
    EXPECT_NEAR(snap.translation.y(), y, 1e-15);
    EXPECT_NEAR(snap.translation.z(), z, 1e-15);
}

TEST(NearContactSnapping, ACubeResting1e7AboveAnotherMovesDownOntoIt) {
    const PlanarSolid cube = makeBlock(5, 0, 0, 0, 1, 1, 1);
    const BrepValidationPolicy policy = linearTolerance(1e-6);
    const std::vector<SolidUnionOperand> resting{operandOf(cube, 1), operandOf(cube, 2, translation(0, 0, 1 + 1e-7))};
    const std::vector<PlanarContactSnap> snaps = snapNearPlanarContacts(resting, policy);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0].operand, 1u);
    expectTranslation(snaps[0], 0, 0, -1e-7);
    EXPECT_EQ(snaps[0].constraintCount, 1u) << "aligned side faces ask for nothing, far faces are out of reach";

    for (const double gap : {0.0, 2e-6}) {
        const std::vector<SolidUnionOperand> apart{operandOf(cube, 1), operandOf(cube, 2, translation(0, 0, 1 + gap))};
        EXPECT_TRUE(snapNearPlanarContacts(apart, policy).empty()) << gap;
    }
    EXPECT_TRUE(snapNearPlanarContacts(std::vector<SolidUnionOperand>{operandOf(cube, 1)}, policy).empty());
    EXPECT_TRUE(snapNearPlanarContacts({}, policy).empty());
}

TEST(NearContactSnapping, GapsAlongThreeAxesCloseInOneTranslation) {
    const PlanarSolid cube = makeBlock(5, 0, 0, 0, 1, 1, 1);
    const double g = 0.9e-6;
    // Corner to corner: each of the three gaps is 0.9 of the tolerance.
    const std::vector<SolidUnionOperand> operands{operandOf(cube, 1),
                                                  operandOf(cube, 2, translation(1 + g, 1 - g, 1 + g))};
    const std::vector<PlanarContactSnap> snaps = snapNearPlanarContacts(operands, linearTolerance(1e-6));
    ASSERT_EQ(snaps.size(), 1u);
    expectTranslation(snaps[0], -g, g, -g);
    EXPECT_LE(std::hypot(g, g, g), std::sqrt(3.0) * 1e-6);
}

TEST(NearContactSnapping, ContradictingContactsLeaveTheirDirectionAlone) {
    // Operand 2 sits 0.5e-7 above operand 0's top and 1.5e-7 below operand
    // 1's bottom: the z offsets disagree; its x gap to operand 1 still closes.
    const std::vector<SolidUnionOperand> operands{
        operandOf(makeBlock(5, 0, 0, 0, 1, 1, 1), 1), operandOf(makeBlock(6, 1, 0, 2, 2, 1, 3), 2),
        operandOf(makeBlock(7, 2 + 3e-7, 0, 1 + 0.5e-7, 3, 1, 2 - 1.5e-7), 3)};
    const std::vector<PlanarContactSnap> snaps = snapNearPlanarContacts(operands, linearTolerance(1e-6));
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0].operand, 2u);
    expectTranslation(snaps[0], -3e-7, 0, 0);
}

TEST(NearContactSnapping, ACylinderLyingNearAPlaneMovesOntoIt) {
    // The cylinder's axis along x lies 5e-7 above the block's top plane.
    const PlanarSolid block = makeBlock(5, -5, -5, -1, 5, 5, 0);
    const PlanarSolid cylinder = makeCylinderSolid(6, 1, 4);
    const geometry::Transform3 lying =
        translation(0, 0, 5e-7) * geometry::Transform3::fromMatrix({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    const std::vector<SolidUnionOperand> operands{operandOf(block, 1), operandOf(cylinder, 2, lying)};
    const std::vector<PlanarContactSnap> snaps = snapNearPlanarContacts(operands, linearTolerance(1e-6));
    ASSERT_EQ(snaps.size(), 1u);
    expectTranslation(snaps[0], 0, 0, -5e-7);
}

TEST(NearContactSnapping, NonFiniteGeometryIsRefused) {
    const PlanarSolid cube = makeBlock(5, 0, 0, 0, 1, 1, 1);
    const std::vector<SolidUnionOperand> far{operandOf(cube, 1), operandOf(cube, 2, translation(1e308, 0, 0))};
    const std::vector<SolidUnionOperand> farther{operandOf(cube, 1, translation(-1e308, 0, 0)),
                                                 operandOf(cube, 2, translation(1e308, 0, 0))};
    EXPECT_NO_THROW((void)snapNearPlanarContacts(far, linearTolerance(1e-6)));
    EXPECT_THROW((void)snapNearPlanarContacts(farther, linearTolerance(1e-6)), std::invalid_argument);
}

// Through the entry: a boss standing 1e-7 above a block, and two cubes
// 1e-7 apart, combine into one exact solid.
TEST(NearContactSnapping, OperandsAHairApartCombineAsTouchingSolids) {
    const std::vector<SolidUnionOperand> boss{
        operandOf(makeExtrusion(11, rectangleOutline(0, 0, 10, 10), 0, 2), 1),
        operandOf(makeExtrusion(12, circleOutline(5, 5, 2), 0, 4), 2, translation(0, 0, 2 + 1e-7))};
    const SolidUnionResult united =
        evaluateSolidBoolean(SolidBooleanOperation::unite, boss, 77, {}, {}, {}, newestSolidUnionCanonicalization());
    ASSERT_NE(united.brep, nullptr) << united.code << ": " << united.message;
    EXPECT_TRUE(validateBrep(*united.brep, {}).valid);
    EXPECT_EQ(united.brep->storage.shells.size(), 1u);
    EXPECT_NEAR(verticalPrismaticVolume(*united.brep), 200 + std::numbers::pi * 16, 1e-6 * 250);

    const PlanarSolid cube = makeBlock(5, 0, 0, 0, 1, 1, 1);
    const std::vector<SolidUnionOperand> cubes{operandOf(cube, 1), operandOf(cube, 2, translation(0, 0, 1 + 1e-7))};
    const SolidUnionResult stacked =
        evaluateSolidBoolean(SolidBooleanOperation::unite, cubes, 77, {}, {}, {}, newestSolidUnionCanonicalization());
    ASSERT_NE(stacked.brep, nullptr) << stacked.code << ": " << stacked.message;
    EXPECT_TRUE(validateBrep(*stacked.brep, {}).valid);
    EXPECT_EQ(stacked.brep->storage.shells.size(), 1u);
    EXPECT_NEAR(planarBrepVolume(*stacked.brep), 2.0, 1e-12);

    // Before revision 4 nothing is snapped, and a gap that small is below
    // what the polyhedral engine can classify.
    SolidUnionCanonicalization old = newestSolidUnionCanonicalization();
    old.revision = 3;
    const SolidUnionResult unsnapped = evaluateSolidBoolean(SolidBooleanOperation::unite, cubes, 77, {}, {}, {}, old);
    EXPECT_EQ(unsnapped.brep, nullptr);
    EXPECT_EQ(unsnapped.code, "union_ambiguous");
}

}  // namespace
}  // namespace morvi::topology
