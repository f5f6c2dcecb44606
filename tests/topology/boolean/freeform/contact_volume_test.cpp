// Booleans whose every cut comes from a contact, taken through the engine's
// contact stages and the test harness's edge splitting, arrangement and
// assembly: the assembled solid must validate with the exact volume.

#include <gtest/gtest.h>

#include <numbers>

#include "tests/topology/boolean/freeform/contact_fixtures.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

void expectContactVolume(const ContactBooleanOutcome& outcome, double volume) {
    ASSERT_TRUE(outcome.failure.empty()) << outcome.failure;
    ASSERT_NE(outcome.result, nullptr);
    EXPECT_TRUE(validateBrep(*outcome.result, {}).valid);
    EXPECT_NEAR(outcome.volume, volume, 1e-7 * std::max(1.0, volume));
}

TEST(FreeformContactVolumeTest, BoxOnBoxWithPartialOverlap) {
    const ContactBooleanOutcome outcome = runContactBoolean(
        {blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 1, 1, 3, 3, 2)}, SolidBooleanOperation::unite);
    expectContactVolume(outcome, 8.0);
    ASSERT_NE(outcome.engine, nullptr);
    EXPECT_EQ(outcome.engine->planarContacts.size(), 1u);
    // The overlap square of each face was dropped by its contact.
    std::size_t dropped = 0;
    for (const ContactRegionDecision& region : outcome.regions) dropped += region.contact == std::optional(false);
    EXPECT_EQ(dropped, 2u);
}

TEST(FreeformContactVolumeTest, BoxOnBoxSharingEdges) {
    // The upper box stands on the right half of the lower one's top face:
    // three of its bottom edges run along edges of that face.
    const ContactBooleanOutcome outcome = runContactBoolean(
        {blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 0, 1, 2, 2, 2)}, SolidBooleanOperation::unite);
    expectContactVolume(outcome, 6.0);
}

TEST(FreeformContactVolumeTest, BoxOnBoxFaceToFace) {
    const ContactBooleanOutcome outcome = runContactBoolean(
        {blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 0, 0, 1, 2, 2, 2)}, SolidBooleanOperation::unite);
    expectContactVolume(outcome, 8.0);
}

TEST(FreeformContactVolumeTest, PinThroughMatchingHole) {
    const PlanarSolid plate = makeExtrusion(61, rectangleOutline(-2, -2, 2, 2), 0, 1, {circleOutline(0, 0, 0.5)});
    const PlanarSolid pin = makeExtrusion(62, circleOutline(0, 0, 0.5), -1, 2);
    // Upside down the pin's parameters run against the hole's: its rims map
    // to angles a turn away and are shifted back.
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        const geometry::Transform3 placement =
            flipped ? translation(0, 0, 1) * rotationX(std::numbers::pi) : geometry::Transform3::identity();
        const ContactBooleanOutcome outcome =
            runContactBoolean({operandOf(plate, 1), operandOf(pin, 2, placement)}, SolidBooleanOperation::unite);
        expectContactVolume(outcome, 16.0 + std::numbers::pi / 2);
        ASSERT_NE(outcome.engine, nullptr);
        EXPECT_EQ(outcome.engine->roundContacts.size(), 1u);
    }
}

TEST(FreeformContactVolumeTest, SplineLidsInContact) {
    const SplineLid lid;
    const LidBlock left = makeLidBlock(71, lid, 0.0, 1.2, 0.0, 2.0, 0.0);
    const LidBlock right = makeLidBlock(72, lid, 0.8, 2.0, 0.0, 2.0, 0.0);
    const std::vector<SolidUnionOperand> operands{freeformOperand(left.brep, left.body, 1),
                                                  freeformOperand(right.brep, right.body, 2)};
    expectContactVolume(runContactBoolean(operands, SolidBooleanOperation::unite), lid.volumeOver(0, 2, 0, 2, 0));
    expectContactVolume(runContactBoolean(operands, SolidBooleanOperation::intersect),
                        lid.volumeOver(0.8, 1.2, 0, 2, 0));
}

// The two later operands share a cylinder face that the first operand does
// not touch: their contact alone cuts them where they overlap.
TEST(FreeformContactVolumeTest, LaterOperandsSharingACylinderFace) {
    const PlanarSolid sleeve = makeExtrusion(81, circleOutline(0, 0, 1.0), -1, 7);
    const PlanarSolid lower = makeExtrusion(82, circleOutline(0, 0, 0.5), 0, 4);
    const PlanarSolid upper = makeExtrusion(83, circleOutline(0, 0, 0.5), 2, 6);
    const ContactBooleanOutcome outcome = runContactBoolean(
        {operandOf(sleeve, 1), operandOf(lower, 2), operandOf(upper, 3)}, SolidBooleanOperation::intersect);
    expectContactVolume(outcome, std::numbers::pi / 2);
    ASSERT_NE(outcome.engine, nullptr);
    EXPECT_EQ(outcome.engine->roundContacts.size(), 1u);
}

// All three share one cylinder face: a piece two of them keep must still
// lie inside the third.
TEST(FreeformContactVolumeTest, ThreePinsSharingOneCylinder) {
    const PlanarSolid a = makeExtrusion(84, circleOutline(0, 0, 0.5), 1, 5);
    const PlanarSolid b = makeExtrusion(85, circleOutline(0, 0, 0.5), 0, 4);
    const PlanarSolid c = makeExtrusion(86, circleOutline(0, 0, 0.5), 2, 6);
    const ContactBooleanOutcome outcome =
        runContactBoolean({operandOf(a, 1), operandOf(b, 2), operandOf(c, 3)}, SolidBooleanOperation::intersect);
    expectContactVolume(outcome, std::numbers::pi / 2);
}

}  // namespace
}  // namespace morvi::topology
