// The frame of the planar contact engines: the run's work charging, the
// placement of operands into one B-rep with its tolerances, and the storage
// edits that close a contact result.

#include "topology/boolean/planar_contact/planar_contact_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::planar_contact_detail {
namespace {

using testing::makeBlock;
using testing::operandOf;
using testing::translation;

SolidUnionLimits withWork(std::uint64_t work) {
    SolidUnionLimits limits;
    limits.maxWork = work;
    return limits;
}

std::string failureCode(Bounds& bounds, std::uint64_t units) {
    try {
        chargeWork(bounds, units);
    } catch (const Failure& failure) {
        return failure.code;
    }
    return "";
}

TEST(PlanarContactFrame, ChargeReachesTheLimitExactlyAndRefusesBeyondWithoutCounting) {
    Bounds bounds(withWork(100), {});
    bounds.work.count(95);
    EXPECT_EQ(failureCode(bounds, 5), "");
    EXPECT_EQ(bounds.workUsed(), 100u);
    EXPECT_EQ(failureCode(bounds, 1), "union_budget");
    EXPECT_EQ(bounds.workUsed(), 100u);
}

TEST(PlanarContactFrame, EveryChargePollsTheCancelCallbackEvenOfZeroUnits) {
    int asked = 0;
    Bounds cancelled(withWork(100), [&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(failureCode(cancelled, 0), "union_cancelled");
    EXPECT_EQ(asked, 1);
    Bounds quiet(withWork(100), {});
    EXPECT_EQ(failureCode(quiet, 0), "");
    EXPECT_EQ(quiet.reason, "No coplanar opposed face pair");
}

TEST(PlanarContactFrame, PlacementSortsByIdentityAndSetsTheTolerancesFromTheModelScale) {
    const testing::PlanarSolid small = makeBlock(3, 0, 0, 0, 0.25, 0.25, 0.25);
    const std::vector<SolidUnionOperand> operands{operandOf(small, 7), operandOf(small, 3, translation(0.1, 0, 0))};
    Bounds bounds(SolidUnionLimits{}, {});
    const std::optional<PlacedOperands> placed = placeOperands(bounds, operands, 5, {}, {});
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->operands.size(), 2u);
    EXPECT_EQ(placed->operands[0].identity.value, 3u);
    EXPECT_EQ(placed->operands[1].identity.value, 7u);
    // Body 0 is the translated copy of identity 3.
    const Shell& first = firstShellOf(*placed->brep, 0);
    double lowestX = 1e9;
    for (const FaceId& id : first.faces) {
        for (const FaceBoundId& b : faceOf(*placed->brep, id).bounds)
            for (const EdgeUseId& u : loopOf(*placed->brep, faceBoundOf(*placed->brep, b).loop).edgeUses)
                lowestX = std::min(
                    lowestX,
                    positionOf(*placed->brep, edgeOf(*placed->brep, edgeUseOf(*placed->brep, u).edge).start).x());
    }
    EXPECT_DOUBLE_EQ(lowestX, 0.1);
    EXPECT_EQ(placed->faceSources.size(), 12u);
    EXPECT_EQ(placed->faceSources.front().operand.value, 3u);
    // Every vertex lies within 1 of the origin: the scale is 1.
    EXPECT_EQ(bounds.coplanarTolerance, std::ldexp(1.0, -45));
    EXPECT_EQ(bounds.contactTolerance, 1e-5);
    EXPECT_GT(bounds.workUsed(), 0u);

    const double far = std::ldexp(1.0, 20);
    const testing::PlanarSolid distant = makeBlock(4, far - 1, 0, 0, far, 1e-3, 1e-3);
    const std::vector<SolidUnionOperand> distantPair{operandOf(distant, 1), operandOf(small, 2)};
    Bounds scaled(SolidUnionLimits{}, {});
    BrepValidationPolicy fine;
    fine.tolerance.linear = 1e-9;
    fine.tolerance.fine = 1e-12;
    ASSERT_TRUE(placeOperands(scaled, distantPair, 5, fine, {}));
    EXPECT_NEAR(scaled.coplanarTolerance, std::ldexp(1.0, -25), 1e-15 * std::ldexp(1.0, -25));
    EXPECT_EQ(scaled.contactTolerance, 8 * scaled.coplanarTolerance);
}

TEST(PlanarContactFrame, PlacementRefusesBadOperandListsWithoutAnError) {
    const testing::PlanarSolid block = makeBlock(3, 0, 0, 0, 1, 1, 1);
    const auto voided = validation_testing::publish(validation_testing::boxWithVoidStorage());
    const SolidUnionOperand twoShells{
        {1, 9}, voided, voided->storage.bodies.front().id, geometry::Transform3::identity()};
    std::vector<SolidUnionOperand> many;
    for (std::uint64_t i = 1; i <= 33; ++i) many.push_back(operandOf(block, i, translation(2.0 * i, 0, 0)));
    struct Case {
        const char* name;
        std::vector<SolidUnionOperand> operands;
    };
    const Case cases[] = {
        {"one operand", {operandOf(block, 1)}},
        {"more operands than the limit", many},
        {"an operand with a void shell", {operandOf(block, 1), twoShells}},
        // Which of two equal identities would be the base is undefined.
        {"a repeated identity", {operandOf(block, 4), operandOf(block, 4, translation(3, 0, 0))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bounds bounds(SolidUnionLimits{}, {});
        EXPECT_FALSE(placeOperands(bounds, c.operands, 5, {}, {}));
        EXPECT_EQ(bounds.coplanarTolerance, 0.0);
    }
    Bounds untouched(SolidUnionLimits{}, {});
    EXPECT_FALSE(placeOperands(untouched, many, 5, {}, {}));
    EXPECT_EQ(untouched.workUsed(), 0u);
}

TEST(PlanarContactFrame, PlacementRefusesAnOperandOverTheFaceBudget) {
    const testing::PlanarSolid block = makeBlock(3, 0, 0, 0, 1, 1, 1);
    const std::vector<SolidUnionOperand> operands{operandOf(block, 1), operandOf(block, 2, translation(3, 0, 0))};
    SolidUnionLimits limits;
    limits.maxFaces = 5;
    Bounds bounds(limits, {});
    try {
        (void)placeOperands(bounds, operands, 5, {}, limits);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "union_budget");
        EXPECT_STREQ(failure.what(), "Contact face budget exceeded");
    }
}

TEST(PlanarContactFrame, PruningKeepsExactlyWhatTheFacesReach) {
    BrepStorage storage = validation_testing::closedCylinderStorage(2.0, 5.0, true);
    // Keep only the top cap: its disc, its bound, its circle and vertex.
    const Face top = storage.faces[2];
    storage.faces = {top};
    const std::size_t pcurvesOnBand = storage.pCurves.size();
    ASSERT_EQ(pcurvesOnBand, 4u);
    pruneUnreferencedEntities(storage);
    EXPECT_EQ(storage.surfaces.size(), 1u);
    EXPECT_EQ(storage.faceBounds.size(), 1u);
    EXPECT_EQ(storage.loops.size(), 1u);
    EXPECT_EQ(storage.edgeUses.size(), 1u);
    EXPECT_EQ(storage.edges.size(), 1u);
    EXPECT_EQ(storage.vertices.size(), 1u);
    EXPECT_EQ(storage.curves.size(), 1u);
    // The top circle's p-curve lies on the band's cylinder, which is gone.
    EXPECT_TRUE(storage.pCurves.empty());
}

TEST(PlanarContactFrame, InvertingAShellTogglesItsFacesAndBoundsOnly) {
    BrepStorage storage = validation_testing::boxStorage();
    const BrepStorage before = storage;
    invertShellFaces(storage, storage.shells.front());
    for (std::size_t i = 0; i < storage.faces.size(); ++i)
        EXPECT_NE(storage.faces[i].sameSense, before.faces[i].sameSense);
    for (std::size_t i = 0; i < storage.faceBounds.size(); ++i)
        EXPECT_NE(storage.faceBounds[i].orientation, before.faceBounds[i].orientation);
    for (std::size_t i = 0; i < storage.edgeUses.size(); ++i)
        EXPECT_EQ(storage.edgeUses[i].orientation, before.edgeUses[i].orientation);
}

TEST(PlanarContactFrame, ClosingEditedTablesKeepsTheBodyAndShellIdentitiesAndValidates) {
    const testing::PlanarSolid block = makeBlock(3, 0, 0, 0, 1, 1, 1);
    const std::vector<SolidUnionOperand> operands{operandOf(block, 1), operandOf(block, 2, translation(3, 0, 0))};
    Bounds bounds(SolidUnionLimits{}, {});
    const std::optional<PlacedOperands> placed = placeOperands(bounds, operands, 5, {}, {});
    ASSERT_TRUE(placed);
    // Keep body 1's faces only: a valid block.
    BrepStorage storage = editableTablesOf(*placed->brep);
    const Shell& second = firstShellOf(*placed->brep, 1);
    std::erase_if(storage.faces, [&](const Face& f) {
        return std::find(second.faces.begin(), second.faces.end(), f.id) == second.faces.end();
    });
    const auto closed = assembleSingleShellBrep(bounds, std::move(storage), *placed->brep, 1, {});
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->storage.bodies.front().id, placed->brep->storage.bodies[1].id);
    EXPECT_EQ(closed->storage.shells.front().id, second.id);
    EXPECT_EQ(closed->storage.vertices.size(), 8u);
    // Both blocks in one shell: two disconnected pieces do not validate.
    EXPECT_EQ(assembleSingleShellBrep(bounds, editableTablesOf(*placed->brep), *placed->brep, 0, {}), nullptr);
}

}  // namespace
}  // namespace morvi::topology::planar_contact_detail
