// Solid Booleans of planar solids through the public entry: every result is
// validated and its volume compared with the exact one; refusals are coded
// results, never exceptions.

#include "topology/boolean/solid_boolean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/boolean_cases.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

SolidUnionResult evaluate(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                          SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization(),
                          SolidUnionLimits limits = {}, std::function<bool()> cancel = {},
                          BrepValidationPolicy policy = {}) {
    return evaluateSolidBoolean(operation, operands, 900, std::move(policy), limits, std::move(cancel),
                                canonicalization);
}

SolidUnionCanonicalization atRevision(std::uint32_t revision) {
    SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
    canonicalization.revision = revision;
    return canonicalization;
}

TEST(SolidBoolean, PlanarCasesGiveValidResultsWithExactVolumes) {
    for (const BooleanCase& c : planarBooleanCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<SolidUnionOperand> operands = operandsOf(c.operands);
        const SolidUnionResult result = evaluate(c.operation, operands, newestSolidUnionCanonicalization(), c.limits);
        if (c.empty) {
            EXPECT_EQ(result.code, "boolean_empty");
            EXPECT_TRUE(result.definitive);
            EXPECT_EQ(result.brep, nullptr);
            continue;
        }
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        EXPECT_NEAR(planarBrepVolume(*result.brep), c.volume, 1e-9 * c.volume);
        // Every face, edge and vertex names operand entities it was built from.
        EXPECT_TRUE(result.provenanceResolved);
        EXPECT_EQ(result.entityProvenance.size(), result.brep->storage.faces.size() +
                                                      result.brep->storage.edges.size() +
                                                      result.brep->storage.vertices.size());
        EXPECT_FALSE(result.operandSources.empty());
    }
}

TEST(SolidBoolean, ResultCodesSayWhatHappened) {
    const std::vector<SolidUnionOperand> overlapping = operandsOf({box(0, 0, 0, 2, 2, 2), box(1, 1, 1, 3, 3, 3)});
    const std::vector<SolidUnionOperand> apart = operandsOf({box(0, 0, 0, 1, 1, 1), box(3, 0, 0, 4, 1, 1)});
    const std::vector<SolidUnionOperand> touching = operandsOf({box(0, 0, 0, 1, 1, 1), box(1, 0, 0, 2, 1, 1)});
    struct Case {
        const char* name;
        SolidBooleanOperation operation;
        const std::vector<SolidUnionOperand>& operands;
        const char* code;
        std::size_t bodies;
    };
    const Case cases[] = {
        {"union", SolidBooleanOperation::unite, overlapping, "union_ready", 1},
        {"subtraction", SolidBooleanOperation::subtract, overlapping, "subtraction_ready", 1},
        {"intersection", SolidBooleanOperation::intersect, overlapping, "intersection_ready", 1},
        {"tool beside the base", SolidBooleanOperation::subtract, apart, "boolean_unchanged", 1},
        {"tool touching a face", SolidBooleanOperation::subtract, touching, "boolean_unchanged", 1},
        {"disjoint union", SolidBooleanOperation::unite, apart, "union_ready", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SolidUnionResult result = evaluate(c.operation, c.operands);
        EXPECT_EQ(result.code, c.code);
        ASSERT_NE(result.brep, nullptr);
        EXPECT_EQ(result.brep->storage.bodies.size(), c.bodies);
    }
    // Equal boxes face to face unite into one box: the meeting face is gone
    // and its four corners are no corners of any face.
    const SolidUnionResult joined = evaluate(SolidBooleanOperation::unite, touching);
    EXPECT_EQ(joined.brep->storage.faces.size(), 6u);
    EXPECT_EQ(joined.brep->storage.vertices.size(), 8u);
    // A box minus a box strictly inside: one body with an outer and a void shell.
    const std::vector<SolidUnionOperand> nested = operandsOf({box(0, 0, 0, 4, 4, 4), box(1, 1, 1, 2, 2, 2)});
    const SolidUnionResult hollow = evaluate(SolidBooleanOperation::subtract, nested);
    ASSERT_NE(hollow.brep, nullptr);
    ASSERT_EQ(hollow.brep->storage.bodies.size(), 1u);
    EXPECT_EQ(hollow.brep->storage.bodies[0].shells.size(), 2u);
}

TEST(SolidBoolean, FaceSourcesNameTheOperandFacesTheResultLiesOn) {
    const std::vector<SolidUnionOperand> operands = operandsOf({box(0, 0, 0, 1, 1, 1), box(1, 0, 0, 2, 1, 1)});
    const SolidUnionResult result = evaluate(SolidBooleanOperation::unite, operands);
    ASSERT_NE(result.brep, nullptr);
    // The common top of two boxes side by side comes from both top faces.
    const Brep& brep = *result.brep;
    for (const Face& face : brep.storage.faces) {
        std::size_t sources = 0;
        for (const ResultFaceSource& source : result.faceSources) {
            if (source.resultFace != face.id) continue;
            ++sources;
            const SolidUnionOperand& operand = source.operand == operands[0].identity ? operands[0] : operands[1];
            EXPECT_NE(operand.brep->findFace(source.sourceFace), nullptr);
        }
        const auto& plane = std::get<geometry::PlanarSurface>(brep.findSurface(face.surface)->value());
        const bool endFace = std::abs(plane.placement().axis().x()) > 0.5;
        EXPECT_EQ(sources, endFace ? 1u : 2u);
    }
}

TEST(SolidBoolean, SolidsMeetingOnlyAlongAnEdgeOrAtAPointAreNoOneSolid) {
    const std::vector<SolidUnionOperand> edge = operandsOf({box(0, 0, 0, 1, 1, 1), box(1, 1, 0, 2, 2, 1)});
    EXPECT_EQ(evaluate(SolidBooleanOperation::unite, edge).code, "boolean_disconnected_result");
    const SolidUnionResult before = evaluate(SolidBooleanOperation::unite, edge, atRevision(17));
    EXPECT_EQ(before.code, "union_non_manifold");
    EXPECT_EQ(before.message, "Union has edge-only contact or an open boundary");
    // Apart from the shared edge the tool removes nothing.
    const SolidUnionResult unchanged = evaluate(SolidBooleanOperation::subtract, edge);
    EXPECT_EQ(unchanged.code, "boolean_unchanged");
    EXPECT_EQ(evaluate(SolidBooleanOperation::intersect, edge).code, "boolean_empty");

    const std::vector<SolidUnionOperand> corner = operandsOf({box(0, 0, 0, 1, 1, 1), box(1, 1, 1, 2, 2, 2)});
    // Two solids sharing a corner are two bodies of one result.
    const SolidUnionResult point = evaluate(SolidBooleanOperation::unite, corner);
    ASSERT_NE(point.brep, nullptr) << point.code;
    EXPECT_EQ(point.brep->storage.bodies.size(), 2u);
    EXPECT_NEAR(planarBrepVolume(*point.brep), 2.0, 1e-12);
    EXPECT_EQ(evaluate(SolidBooleanOperation::intersect, corner).code, "boolean_empty");
}

TEST(SolidBoolean, RefusalsAreCodedResults) {
    const std::vector<SolidUnionOperand> two = operandsOf({box(0, 0, 0, 2, 2, 2), box(1, 1, 1, 3, 3, 3)});
    std::vector<SolidUnionOperand> repeated = two;
    repeated[1].identity = repeated[0].identity;
    std::vector<SolidUnionOperand> noBrep = two;
    noBrep[1].brep = nullptr;
    std::vector<SolidUnionOperand> noBody = two;
    noBody[1].body = BodyId(5, 5);
    std::vector<SolidUnionOperand> zeroWord = two;
    zeroWord[1].identity = {0, 9};
    std::vector<SolidUnionOperand> stretched = two;
    stretched[1].placement = geometry::Transform3::fromMatrix({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const CylinderFixture cylinder = makeClosedCylinder();
    std::vector<SolidUnionOperand> curved = two;
    // Tilted against the box's faces, so that no prism engine takes it either.
    const double cosine = std::cos(0.3);
    const double sine = std::sin(0.3);
    curved[1] = {{1, 7},
                 cylinder.brep,
                 cylinder.body,
                 geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, cosine, -sine, 0, 0, sine, cosine, 0, 0, 0, 0, 1})};

    SolidUnionLimits threeOperands;
    threeOperands.maxOperands = 1;
    SolidUnionLimits fewPlanes;
    fewPlanes.maxPlanes = 5;
    SolidUnionLimits fewCells;
    fewCells.maxCells = 3;
    SolidUnionLimits littleWork;
    littleWork.maxWork = 50;
    SolidUnionLimits fewFaces;
    fewFaces.maxFaces = 11;
    SolidUnionCanonicalization revision25 = newestSolidUnionCanonicalization();
    revision25.revision = 25;
    SolidUnionCanonicalization noRevision = revision25;
    noRevision.revisionInForce = false;
    const SolidUnionCanonicalization newest = newestSolidUnionCanonicalization();

    struct Case {
        const char* name;
        SolidBooleanOperation operation;
        std::vector<SolidUnionOperand> operands;
        SolidUnionLimits limits;
        SolidUnionCanonicalization canonicalization;
        const char* code;
        const char* message;
    };
    const SolidBooleanOperation unite = SolidBooleanOperation::unite;
    const std::vector<Case> cases{
        {"no operands", unite, {}, {}, newest, "union_operand", "Invalid union operand count"},
        {"too many operands", unite, two, threeOperands, newest, "union_operand", "Invalid union operand count"},
        {"repeated identity", unite, repeated, {}, newest, "union_operand", "Repeated union operand identity"},
        {"operand without B-rep",
         unite,
         noBrep,
         {},
         newest,
         "union_operand",
         "Solid Boolean requires validated operands"},
        {"operand without its body",
         unite,
         noBody,
         {},
         newest,
         "union_operand",
         "Solid Boolean requires validated operands"},
        {"identity with a zero word", unite, zeroWord, {}, newest, "union_operand", "Missing solid operand"},
        {"stretched placement",
         unite,
         stretched,
         {},
         newest,
         "union_placement",
         "Union requires rigid body placements"},
        {"revision 25", unite, two, {}, revision25, "boolean_revision", "Unsupported native Boolean geometry revision"},
        {"revision 25 not in force",
         unite,
         two,
         {},
         noRevision,
         "boolean_revision",
         "Unsupported native Boolean geometry revision"},
        {"unknown operation",
         static_cast<SolidBooleanOperation>(3),
         two,
         {},
         newest,
         "boolean_operation",
         "Unknown solid Boolean operation"},
        {"plane budget", unite, two, fewPlanes, newest, "union_budget", "Solid union plane budget exceeded"},
        {"cell budget", unite, two, fewCells, newest, "union_budget", "Union arrangement cell budget exceeded"},
        {"face budget before revision 21", unite, two, fewFaces, atRevision(20), "union_budget",
         "Union face budget exceeded"},
        {"work budget of one run", unite, two, littleWork, atRevision(18), "union_budget",
         "Solid union exceeded its work budget"},
        {"work budget of the attempts", unite, two, littleWork, atRevision(19), "union_budget",
         "Solid Boolean work budget exceeded across its attempts"},
        {"curved operand no engine takes",
         unite,
         curved,
         {},
         newest,
         "union_surface_unsupported",
         "Common union currently supports planar surfaces; this operand has a curved surface"},
    };
    // The planar engine's own refusals: without the freeform engine, to which
    // it hands a spent budget over (below).
    BooleanEngines withoutFreeform = builtInBooleanEngines();
    withoutFreeform.freeform = {};
    const BooleanEnginesScope scope(std::move(withoutFreeform));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolidUnionResult result;
        EXPECT_NO_THROW(result = evaluate(c.operation, c.operands, c.canonicalization, c.limits));
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(result.settled());
    }
    // From revision 21 the face limit is at least 2048, whatever the caller passes.
    EXPECT_EQ(evaluate(unite, two, newest, fewFaces).code, "union_ready");
}

// A budget the planar engine runs out of is handed to the freeform engine,
// which needs no plane budget and answers under its own limits.
TEST(SolidBoolean, ASpentPlanarBudgetIsHandedToTheFreeformEngine) {
    const std::vector<SolidUnionOperand> two = operandsOf({box(0, 0, 0, 2, 2, 2), box(1, 1, 1, 3, 3, 3)});
    SolidUnionLimits fewPlanes;
    fewPlanes.maxPlanes = 5;
    const SolidUnionResult joined =
        evaluate(SolidBooleanOperation::unite, two, newestSolidUnionCanonicalization(), fewPlanes);
    ASSERT_NE(joined.brep, nullptr) << joined.code << ": " << joined.message;
    EXPECT_EQ(joined.message, "Validated native crossing Boolean");
    EXPECT_TRUE(validateBrep(*joined.brep, {}).valid);
    EXPECT_NEAR(planarBrepVolume(*joined.brep), 15.0, 1e-12);
    SolidUnionLimits fewCells;
    fewCells.maxCells = 3;
    const SolidUnionResult refused =
        evaluate(SolidBooleanOperation::unite, two, newestSolidUnionCanonicalization(), fewCells);
    EXPECT_FALSE(refused.settled());
    EXPECT_EQ(refused.message, "Native face trim occurrence budget exceeded");
}

TEST(SolidBoolean, SheetOperandIsNoSolid) {
    BrepStorage storage = makeBlock(3, 0, 0, 0, 1, 1, 1).brep->storage;
    storage.bodies[0].solid = false;
    const PlanarSolid sheet{makeBrep(storage), storage.bodies[0].id};
    const std::vector<SolidUnionOperand> operands{operandOf(sheet, 5), operandsOf({box(0.5, 0.5, 0.5, 2, 2, 2)})[0]};
    const SolidUnionResult result = evaluate(SolidBooleanOperation::unite, operands);
    EXPECT_EQ(result.code, "union_operand");
    EXPECT_EQ(result.message, "Union requires a validated closed solid");
}

// The caller's callback, and the policy's, answer true after a number of
// questions: the Boolean ends as "union_cancelled" wherever that falls, and
// once it is past the end the result is the one an uncancelled run gives.
TEST(SolidBoolean, CancellationAtAnyPointIsTheCancelledResult) {
    const std::vector<SolidUnionOperand> operands = operandsOf({box(0, 0, 0, 2, 2, 2), box(1, 1, 1, 3, 3, 3)});
    for (const bool throughPolicy : {false, true}) {
        std::size_t completedAfter = 0;
        for (std::size_t point : {0, 1, 2, 3, 5, 8, 40, 300, 2000, 15000, 100000, 10000000}) {
            SCOPED_TRACE((throughPolicy ? "policy callback, point " : "cancel callback, point ") +
                         std::to_string(point));
            std::size_t asked = 0;
            auto cancel = [&asked, point] { return asked++ >= point; };
            BrepValidationPolicy policy;
            if (throughPolicy) policy.cancel = cancel;
            SolidUnionResult result;
            ASSERT_NO_THROW(result =
                                evaluate(SolidBooleanOperation::subtract, operands, newestSolidUnionCanonicalization(),
                                         {}, throughPolicy ? std::function<bool()>{} : cancel, policy));
            if (asked <= point) {
                EXPECT_EQ(result.code, "subtraction_ready") << "never cancelled";
                completedAfter = point;
                continue;
            }
            EXPECT_EQ(result.code, "union_cancelled") << result.message;
        }
        EXPECT_GT(completedAfter, 0u) << "the table must reach past the end of the Boolean";
    }
}

}  // namespace
}  // namespace morvi::topology
