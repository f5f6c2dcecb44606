// The planar contact engines called as the Boolean's engine table calls
// them: which operand's records the result keeps, operand counts and
// identities, budgets and cancellation (rim stages included), the rim
// contact test, and the entry's planar-contact-first path.

#include "topology/boolean/planar_contact/planar_contact_engines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/planar_contact/rim_contact_engines.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

namespace morvi::topology {
namespace {

using namespace testing;

SolidUnionOperand extrudedContactOperand(std::uint64_t identity, const Outline& outer, double z0, double z1,
                                         const std::vector<Outline>& holes = {},
                                         const std::vector<BlindHole>& blind = {},
                                         const geometry::Transform3& placement = geometry::Transform3::identity()) {
    return operandOf(makeExtrusion(200 + identity, outer, z0, z1, holes, blind), identity, placement);
}

const Outline squarePlate = rectangleOutline(0, 0, 10, 10);

// A squarePlate with a round hole in its corner (so that it is curved) and a
// counterbore cylinder, and the same with the tool's identity first.
std::vector<SolidUnionOperand> counterbore(std::uint64_t base, std::uint64_t tool) {
    return {extrudedContactOperand(base, squarePlate, 0, 10, {circleOutline(1, 1, 0.5)}),
            extrudedContactOperand(tool, circleOutline(5, 5, 2), 7, 10)};
}

std::vector<SolidUnionOperand> ringOverThroughHole() {
    return {extrudedContactOperand(1, squarePlate, 0, 5, {circleOutline(5, 5, 1)}),
            extrudedContactOperand(2, circleOutline(5, 5, 2), 3, 5, {circleOutline(5, 5, 1)})};
}

std::vector<SolidUnionOperand> tubeOnPlate() {
    return {extrudedContactOperand(1, squarePlate, 0, 2, {circleOutline(5, 5, 1)}),
            extrudedContactOperand(2, circleOutline(5, 5, 2), 2, 5, {circleOutline(5, 5, 1)})};
}

SolidUnionLimits contactWorkLimits(std::uint64_t work) {
    SolidUnionLimits limits;
    limits.maxWork = work;
    return limits;
}

TEST(PlanarContactEngines, TheResultKeepsTheBaseRecordsWhicheverIdentitySortsFirst) {
    for (const auto& [base, tool] : {std::pair{1u, 2u}, std::pair{9u, 2u}}) {
        SCOPED_TRACE(base);
        const std::vector<SolidUnionOperand> operands = counterbore(base, tool);
        const SolidUnionResult result = planarContactPocket(operands, 77, {}, {}, {});
        ASSERT_NE(result.brep, nullptr) << result.message;
        // The result names the placed copy of the base: its body holds the
        // base's faces, not the tool's.
        EXPECT_EQ(result.brep->storage.faces.size(), 9u);
        EXPECT_NEAR(verticalPrismaticVolume(*result.brep),
                    1000 - std::numbers::pi * 0.25 * 10 - std::numbers::pi * 4 * 3, 1e-9);
        const std::size_t fromBase = std::count_if(result.faceSources.begin(), result.faceSources.end(),
                                                   [&](const ResultFaceSource& s) { return s.operand.value == base; });
        EXPECT_EQ(fromBase, 7u);
        EXPECT_EQ(result.faceSources.size(), 9u);
    }
    const std::vector<SolidUnionOperand> slabAndBlock{
        extrudedContactOperand(9, squarePlate, 0, 1, {circleOutline(1, 1, 0.5)}),
        extrudedContactOperand(2, rectangleOutline(4, 4, 6, 6), 1, 3)};
    const SolidUnionResult joined = planarContactUnion(slabAndBlock, 77, {}, {}, {}, false);
    ASSERT_NE(joined.brep, nullptr) << joined.message;
    EXPECT_NEAR(verticalPrismaticVolume(*joined.brep), 100 - std::numbers::pi * 0.25 + 8, 1e-9);
}

TEST(PlanarContactEngines, AnIslandInheritsTheBaseFaceSources) {
    const std::vector<SolidUnionOperand> operands = {
        extrudedContactOperand(1, squarePlate, 0, 10, {}, {{{5, 5}, 0.5, 6}}),
        extrudedContactOperand(2, circleOutline(5, 5, 3), 6, 10, {circleOutline(5, 5, 1)})};
    const SolidUnionResult result = planarContactPocket(operands, 77, {}, {}, {});
    ASSERT_NE(result.brep, nullptr) << result.message;
    // The top face has the ring's outline as its hole; the island keeps the
    // blind hole and names the base's top face as its source.
    std::map<FaceId, std::vector<ResultFaceSource>> byFace;
    for (const ResultFaceSource& s : result.faceSources) byFace[s.resultFace].push_back(s);
    std::size_t fromBaseTop = 0;
    for (const auto& [face, sources] : byFace) {
        if (sources.size() == 1 && sources.front().operand.value == 1 &&
            result.brep->findFace(face)->bounds.size() == 2)
            ++fromBaseTop;
    }
    EXPECT_EQ(fromBaseTop, 2u);
}

TEST(PlanarContactEngines, OperandCountsAndRepeatedIdentitiesAreRefused) {
    const std::vector<SolidUnionOperand> operands = counterbore(1, 2);
    EXPECT_EQ(planarContactPocket({operands.data(), 1}, 77, {}, {}, {}).message,
              "A pocket requires a base and one tool");
    std::vector<SolidUnionOperand> three = operands;
    three.push_back(extrudedContactOperand(3, squarePlate, 20, 30));
    EXPECT_EQ(planarContactUnion(three, 77, {}, {}, {}, false).message, "Planar contact requires two operands");
    // With equal identities the base and the tool could swap places.
    std::vector<SolidUnionOperand> twins = counterbore(4, 4);
    const std::vector<SolidUnionResult> refusals{planarContactPocket(twins, 77, {}, {}, {}),
                                                 planarContactUnion(twins, 77, {}, {}, {}, true),
                                                 planar_contact_detail::rimContactPocket(twins, 77, {}, {}, {})};
    for (const SolidUnionResult& result : refusals) {
        EXPECT_FALSE(result.settled());
        EXPECT_NE(result.code, "subtraction_ready");
    }
    EXPECT_EQ(planarContactPocket(twins, 77, {}, {}, {}).code, "union_operand");
}

TEST(PlanarContactEngines, HostileOperandsAreRefusedWithoutThrowing) {
    const std::vector<SolidUnionOperand> good = counterbore(1, 2);
    SolidUnionOperand withoutBrep = good[1];
    withoutBrep.brep = nullptr;
    SolidUnionOperand withoutBody = good[1];
    withoutBody.body = BodyId(1, 999999);
    // Coordinates whose distances overflow.
    const SolidUnionOperand farAway =
        extrudedContactOperand(2, circleOutline(5, 5, 2), 7, 10, {}, {}, translation(1e300, 1e300, 0));
    for (const SolidUnionOperand& tool : {withoutBrep, withoutBody, farAway}) {
        const std::vector<SolidUnionOperand> operands{good[0], tool};
        SolidUnionResult pocket;
        SolidUnionResult joined;
        EXPECT_NO_THROW(pocket = planarContactPocket(operands, 77, {}, {}, {}));
        EXPECT_NO_THROW(joined = planarContactUnion(operands, 77, {}, {}, {}, true));
        EXPECT_FALSE(pocket.settled());
        EXPECT_FALSE(joined.settled());
        EXPECT_FALSE(planarContactRimApplies(SolidBooleanOperation::unite, operands, 77, {}, {}));
    }
    std::vector<SolidUnionOperand> missing{good[0], withoutBrep};
    EXPECT_EQ(planarContactPocket(missing, 77, {}, {}, {}).message, "A pocket requires single-shell solids");
    EXPECT_EQ(planarContactUnion(missing, 77, {}, {}, {}, false).message, "Contact requires single-shell solids");
}

TEST(PlanarContactEngines, BudgetAndCancellationStopTheSearch) {
    const std::vector<SolidUnionOperand> operands = counterbore(1, 2);
    const SolidUnionResult starved = planarContactPocket(operands, 77, {}, contactWorkLimits(200), {});
    EXPECT_EQ(starved.code, "union_budget");
    const SolidUnionResult cancelled = planarContactUnion(
        operands, 77, {}, {}, [] { return true; }, true);
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(cancelled.message, "Planar contact cancelled");
}

// The least work with which the engine settles; every budget below it must
// end in "union_budget", never in a refusal that lets the Boolean fall back.
template <class Engine>
void expectEveryShortBudgetReported(const Engine& engine) {
    std::uint64_t low = 1;
    std::uint64_t high = 1u << 20;
    ASSERT_TRUE(engine(contactWorkLimits(high)).settled());
    while (low + 1 < high) {
        const std::uint64_t middle = (low + high) / 2;
        (engine(contactWorkLimits(middle)).settled() ? high : low) = middle;
    }
    for (const std::uint64_t work : {std::uint64_t{1}, high / 3, high / 2, high - 1}) {
        SCOPED_TRACE(work);
        const SolidUnionResult result = engine(contactWorkLimits(work));
        EXPECT_EQ(result.code, "union_budget") << result.message;
    }
}

TEST(PlanarContactEngines, RimStagesReportBudgetAndCancellationAsSuch) {
    const std::vector<SolidUnionOperand> ring = ringOverThroughHole();
    const std::vector<SolidUnionOperand> tube = tubeOnPlate();
    expectEveryShortBudgetReported(
        [&](const SolidUnionLimits& limits) { return planarContactPocket(ring, 77, {}, limits, {}); });
    expectEveryShortBudgetReported(
        [&](const SolidUnionLimits& limits) { return planarContactUnion(tube, 77, {}, limits, {}, true); });
    expectEveryShortBudgetReported([&](const SolidUnionLimits& limits) {
        return planar_contact_detail::rimContactUnion(tube, 77, {}, limits, {});
    });
    // A cancel during the rim search: the two-solid stage has passed.
    int calls = 0;
    const SolidUnionResult cancelled = planarContactPocket(ring, 77, {}, {}, [&] { return ++calls > 400; });
    EXPECT_EQ(cancelled.code, "union_cancelled");
    EXPECT_EQ(planar_contact_detail::rimContactPocket(ring, 77, {}, {}, [] { return true; }).code, "union_cancelled");
    // Refusals keep the rim engines' own sentences.
    const std::vector<SolidUnionOperand> plain = counterbore(1, 2);
    EXPECT_EQ(planar_contact_detail::rimContactPocket(plain, 77, {}, {}, {}).message, "No certified rim pocket");
    EXPECT_EQ(planar_contact_detail::rimContactUnion(plain, 77, {}, {}, {}).message, "No certified rim contact");
}

TEST(PlanarContactEngines, TheRimTestRecognisesCoincidingHoles) {
    const Outline tubeOutline = circleOutline(5, 5, 2);
    const std::vector<Outline> bore{circleOutline(5, 5, 1)};
    const auto turned = [](double angle) { return translation(5, 5, 0) * rotationZ(angle) * translation(-5, -5, 0); };
    struct Case {
        const char* name;
        SolidBooleanOperation operation;
        std::vector<SolidUnionOperand> operands;
        bool applies;
    };
    const Case cases[] = {
        {"tube on a plate", SolidBooleanOperation::unite, tubeOnPlate(), true},
        {"tubes end to end",
         SolidBooleanOperation::unite,
         {extrudedContactOperand(1, tubeOutline, 0, 2, bore), extrudedContactOperand(2, tubeOutline, 2, 4, bore)},
         true},
        {"seams at different angles",
         SolidBooleanOperation::unite,
         {extrudedContactOperand(1, tubeOutline, 0, 2, bore),
          extrudedContactOperand(2, tubeOutline, 2, 4, bore, {}, turned(0.5))},
         false},
        {"a gap between the end faces",
         SolidBooleanOperation::unite,
         {extrudedContactOperand(1, tubeOutline, 0, 2, bore), extrudedContactOperand(2, tubeOutline, 2.5, 4, bore)},
         false},
        {"an intersection", SolidBooleanOperation::intersect, tubeOnPlate(), false},
        {"ring sunk around a hole", SolidBooleanOperation::subtract, ringOverThroughHole(), true},
        {"a base without a holed face",
         SolidBooleanOperation::subtract,
         {extrudedContactOperand(1, squarePlate, 0, 5), extrudedContactOperand(2, tubeOutline, 3, 5, bore)},
         false},
        {"ring sunk around one of two holes",
         SolidBooleanOperation::subtract,
         {extrudedContactOperand(1, squarePlate, 0, 5, {circleOutline(5, 5, 1), circleOutline(1, 1, 0.5)}),
          extrudedContactOperand(2, tubeOutline, 3, 5, bore)},
         true},
        {"only the second operand could be the target",
         SolidBooleanOperation::subtract,
         {extrudedContactOperand(1, tubeOutline, 3, 5, bore),
          extrudedContactOperand(2, squarePlate, 0, 5, {circleOutline(5, 5, 1), circleOutline(1, 1, 0.5)})},
         false},
        {"two tubes on two holes",
         SolidBooleanOperation::unite,
         {extrudedContactOperand(1, rectangleOutline(0, 0, 12, 6), 0, 2,
                                 {circleOutline(3, 3, 1), circleOutline(9, 3, 1)}),
          extrudedContactOperand(2, circleOutline(3, 3, 2), 2, 4, {circleOutline(3, 3, 1)}),
          extrudedContactOperand(3, circleOutline(9, 3, 2), 2, 4, {circleOutline(9, 3, 1)})},
         true},
        {"two tubes on one hole",
         SolidBooleanOperation::unite,
         {extrudedContactOperand(1, rectangleOutline(0, 0, 12, 6), 0, 2, {circleOutline(3, 3, 1)}),
          extrudedContactOperand(2, circleOutline(3, 3, 2), 2, 4, {circleOutline(3, 3, 1)}),
          extrudedContactOperand(3, circleOutline(3, 3, 1.5), 2, 4, {circleOutline(3, 3, 1)})},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planarContactRimApplies(c.operation, c.operands, 77, {}, {}), c.applies);
    }
    EXPECT_FALSE(planarContactRimApplies(SolidBooleanOperation::unite, tubeOnPlate(), 77, {}, contactWorkLimits(10)));
}

TEST(PlanarContactEngines, OldRevisionsTryTheContactEnginesFirstForRimContacts) {
    const std::vector<SolidUnionOperand> operands = tubeOnPlate();
    for (const std::uint32_t revision : {15u, geometry::kNewestGeometryRevision}) {
        SCOPED_TRACE(revision);
        std::vector<bool> unionCalls;
        BooleanEngines engines = builtInBooleanEngines();
        // The exact prismatic engine would take the upright tube and plate
        // first, and the freeform engine on the normal path.
        engines.prismatic = {};
        engines.prismaticOperandsQualify = {};
        engines.freeform = {};
        engines.planarContactUnion = [&](std::span<const SolidUnionOperand> o, std::uint64_t ns,
                                         BrepValidationPolicy policy, SolidUnionLimits limits, BooleanCancel cancel,
                                         bool curved) {
            unionCalls.push_back(curved);
            return planarContactUnion(o, ns, std::move(policy), limits, std::move(cancel), curved);
        };
        const BooleanEnginesScope scope(std::move(engines));
        SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
        canonicalization.revision = revision;
        const SolidUnionResult result =
            evaluateSolidBoolean(SolidBooleanOperation::unite, operands, 77, {}, {}, {}, canonicalization);
        EXPECT_EQ(result.message, "Native planar rim contact union ready");
        if (revision < geometry::kRevisionPlanarContactFirstEnds) {
            EXPECT_EQ(unionCalls, std::vector<bool>{true});
            continue;
        }
        // The normal path first, its rotated and seam-turned retries, and
        // the contact-first path last.
        ASSERT_GE(unionCalls.size(), 2u);
        EXPECT_FALSE(unionCalls.front());
        EXPECT_TRUE(unionCalls.back());
        EXPECT_EQ(std::count(unionCalls.begin(), unionCalls.end(), true), 1);
    }
}

}  // namespace
}  // namespace morvi::topology
