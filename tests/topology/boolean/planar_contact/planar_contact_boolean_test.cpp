// Booleans of solids that meet on coplanar faces, through the solid Boolean
// entry as a modelling operation calls it: counterbores, pockets, bosses,
// tubes on plates and rim counterbores, each result validated and measured
// against its exact volume; and the cases the contact engines must leave
// alone.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;

struct Solid {
    Outline outer;
    double z0 = 0.0;
    double z1 = 1.0;
    std::vector<Outline> holes{};
    std::vector<BlindHole> blind{};
};

std::vector<SolidUnionOperand> operandsOfSolids(const std::vector<Solid>& solids) {
    std::vector<SolidUnionOperand> operands;
    std::uint64_t identity = 1;
    for (const Solid& s : solids) {
        const PlanarSolid made = makeExtrusion(100 + identity, s.outer, s.z0, s.z1, s.holes, s.blind);
        operands.push_back(operandOf(made, identity++));
    }
    return operands;
}

// The exact prismatic engine takes the upright prisms of these cases before
// the contact engines do; these tests are about the contact engines, so the
// entry runs without it here. The freeform engine answers before the
// contact engines' own path too: without it, the contact engines answer.
BooleanEngines enginesWithoutPrismatic(bool freeform) {
    BooleanEngines engines = builtInBooleanEngines();
    engines.prismatic = {};
    engines.prismaticOperandsQualify = {};
    if (!freeform) engines.freeform = {};
    return engines;
}

SolidUnionResult evaluateContactCase(SolidBooleanOperation operation, const std::vector<SolidUnionOperand>& operands,
                                     SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization(),
                                     bool freeform = false) {
    const BooleanEnginesScope scope(enginesWithoutPrismatic(freeform));
    return evaluateSolidBoolean(operation, operands, 77, {}, {}, {}, canonicalization);
}

// The same for results whose edges may be fitted splines.
void expectGeneralSolid(const SolidUnionResult& result, double volume, std::size_t faces) {
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
    EXPECT_EQ(result.brep->storage.bodies.size(), 1u);
    EXPECT_EQ(result.brep->storage.faces.size(), faces);
    EXPECT_NEAR(trimmedRegionVolume(*result.brep), volume, 1e-9 * volume);
}

void expectSolid(const SolidUnionResult& result, double volume, std::size_t faces) {
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    const BrepValidationReport report = validateBrep(*result.brep, {});
    EXPECT_TRUE(report.valid) << (report.diagnostics.empty() ? "" : report.diagnostics.front().detail);
    EXPECT_EQ(result.brep->storage.bodies.size(), 1u);
    EXPECT_EQ(result.brep->storage.shells.size(), 1u);
    EXPECT_EQ(result.brep->storage.faces.size(), faces);
    EXPECT_NEAR(verticalPrismaticVolume(*result.brep), volume, 1e-9 * volume);
}

TEST(PlanarContactBoolean, FixturesAreValidAndTheVolumeOracleMeasuresThem) {
    const Solid plate{rectangleOutline(0, 0, 10, 6),
                      0,
                      2,
                      {circleOutline(3, 3, 1), rectangleOutline(6, 2, 8, 4)},
                      {{{5, 1.5}, 0.5, 1.5}}};
    const PlanarSolid made = makeExtrusion(9, plate.outer, plate.z0, plate.z1, plate.holes, plate.blind);
    EXPECT_TRUE(validateBrep(*made.brep, {}).valid);
    EXPECT_NEAR(verticalPrismaticVolume(*made.brep), 120 - 2 * std::numbers::pi - 8 - 0.25 * std::numbers::pi * 1.5,
                1e-12);
    const PlanarSolid tube = makeExtrusion(9, circleOutline(1, 1, 2), -1, 3, {circleOutline(1, 1, 1)});
    EXPECT_NEAR(verticalPrismaticVolume(*tube.brep), 4 * 3 * std::numbers::pi, 1e-12);
}

struct ContactCase {
    const char* name;
    SolidBooleanOperation operation;
    std::vector<Solid> solids;
    double volume;
    std::size_t faces;
    const char* engine;
};

constexpr const char* pocketEngine = "Native planar contact pocket ready";
constexpr const char* unionEngine = "Native planar contact union ready";
constexpr const char* rimPocketEngine = "Native planar rim contact pocket ready";
constexpr const char* rimUnionEngine = "Native planar rim contact union ready";

TEST(PlanarContactBoolean, FlushAndStandingToolsGiveExactSolids) {
    const Outline block = rectangleOutline(0, 0, 10, 10);
    const ContactCase cases[] = {
        {"counterbore: a cylinder sunk into a block's top face",
         SolidBooleanOperation::subtract,
         {{block, 0, 10}, {circleOutline(5, 5, 2), 7, 10}},
         1000 - std::numbers::pi * 4 * 3,
         8,
         pocketEngine},
        {"rectangular pocket in a plate that has a round hole elsewhere",
         SolidBooleanOperation::subtract,
         {{rectangleOutline(0, 0, 20, 10), 0, 4, {circleOutline(15, 5, 2)}}, {rectangleOutline(2, 2, 8, 8), 1, 4}},
         800 - std::numbers::pi * 4 * 4 - 36 * 3,
         12,
         pocketEngine},
        {"rectangular pocket in a disc",
         SolidBooleanOperation::subtract,
         {{circleOutline(0, 0, 5), 0, 3}, {rectangleOutline(-2, -1, 2, 1), 1, 3}},
         std::numbers::pi * 25 * 3 - 8 * 2,
         8,
         pocketEngine},
        {"pocket down to a round floor cut by an annular tool around an island",
         SolidBooleanOperation::subtract,
         {{block, 0, 10, {}, {{{5, 5}, 0.5, 6}}}, {circleOutline(5, 5, 3), 6, 10, {circleOutline(5, 5, 1)}}},
         1000 - std::numbers::pi * 0.25 * 6 - std::numbers::pi * (9 - 1) * 4,
         12,
         pocketEngine},
        {"boss standing on a block",
         SolidBooleanOperation::unite,
         {{block, 0, 2}, {circleOutline(5, 5, 2), 2, 6}},
         200 + std::numbers::pi * 4 * 4,
         8,
         unionEngine},
        {"block standing on a disc",
         SolidBooleanOperation::unite,
         {{circleOutline(0, 0, 5), -2, 0}, {rectangleOutline(-1, -1, 1, 1), 0, 3}},
         std::numbers::pi * 25 * 2 + 12,
         8,
         unionEngine},
        {"tube standing on a plate over a hole of its bore",
         SolidBooleanOperation::unite,
         {{block, 0, 2, {circleOutline(5, 5, 1)}}, {circleOutline(5, 5, 2), 2, 5, {circleOutline(5, 5, 1)}}},
         200 - std::numbers::pi * 2 + std::numbers::pi * 3 * 3,
         9,  // the bore through plate and tube is one cylindrical face
         rimUnionEngine},
        {"rim counterbore: a ring sunk around a through hole",
         SolidBooleanOperation::subtract,
         {{block, 0, 5, {circleOutline(5, 5, 1)}}, {circleOutline(5, 5, 2), 3, 5, {circleOutline(5, 5, 1)}}},
         500 - std::numbers::pi * 5 - std::numbers::pi * 3 * 2,
         9,
         rimPocketEngine},
        {"rim counterbore over a blind hole ending at the ring's floor",
         SolidBooleanOperation::subtract,
         {{block, 0, 5, {}, {{{5, 5}, 1, 2}}}, {circleOutline(5, 5, 2), 3, 5, {circleOutline(5, 5, 1)}}},
         500 - std::numbers::pi * 4 * 2,
         8,
         rimPocketEngine},
        {"rim counterbore over a deeper blind hole",
         SolidBooleanOperation::subtract,
         {{block, 0, 5, {}, {{{5, 5}, 1, 3}}}, {circleOutline(5, 5, 2), 3, 5, {circleOutline(5, 5, 1)}}},
         500 - std::numbers::pi * 4 * 2 - std::numbers::pi * 1,
         10,
         rimPocketEngine},
        {"one subtraction of a rim ring and a plain cylinder",
         SolidBooleanOperation::subtract,
         {{rectangleOutline(0, 0, 12, 10), 0, 5, {circleOutline(3, 5, 1)}},
          {circleOutline(3, 5, 2), 3, 5, {circleOutline(3, 5, 1)}},
          {circleOutline(8, 5, 1), 4, 5}},
         600 - std::numbers::pi * 5 - std::numbers::pi * 3 * 2 - std::numbers::pi,
         11,
         rimPocketEngine},
        {"two tubes standing on one plate over its two holes",
         SolidBooleanOperation::unite,
         {{rectangleOutline(0, 0, 12, 6), 0, 2, {circleOutline(3, 3, 1), circleOutline(9, 3, 1)}},
          {circleOutline(3, 3, 2), 2, 4, {circleOutline(3, 3, 1)}},
          {circleOutline(9, 3, 2), 2, 4, {circleOutline(9, 3, 1)}}},
         144 - std::numbers::pi * 4 + std::numbers::pi * 12,
         12,  // each bore through plate and tube is one cylindrical face
         rimUnionEngine},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SolidUnionOperand> operands = operandsOfSolids(c.solids);
        const SolidUnionResult result = evaluateContactCase(c.operation, operands);
        EXPECT_EQ(result.message, c.engine);
        expectSolid(result, c.volume, c.faces);
        EXPECT_TRUE(result.provenanceResolved);
        // With the freeform engine in force, every case the contact engines
        // take only on their own path goes to it first; the result is as
        // exact.
        const SolidUnionResult general =
            evaluateContactCase(c.operation, operands, newestSolidUnionCanonicalization(), true);
        EXPECT_TRUE(general.message == c.engine || general.message == "Validated native crossing Boolean")
            << general.message;
        expectGeneralSolid(general, c.volume, c.faces);
        // With every engine in force the prismatic engine answers first, as exactly.
        const SolidUnionResult prismatic =
            evaluateSolidBoolean(c.operation, operands, 77, {}, {}, {}, newestSolidUnionCanonicalization());
        ASSERT_NE(prismatic.brep, nullptr) << prismatic.code << ": " << prismatic.message;
        EXPECT_EQ(prismatic.message, "Validated exact prismatic Boolean");
        EXPECT_NEAR(verticalPrismaticVolume(*prismatic.brep), c.volume, 1e-9 * c.volume);
    }
}

// Solids bounded by planes go to the polyhedral engine; the contact engines,
// called directly on the same operands, must agree with it. (The curved
// cases above wait for the freeform engine to be compared the same way.)
TEST(PlanarContactBoolean, PlanarCasesAgreeWithThePolyhedralEngine) {
    const Outline block = rectangleOutline(0, 0, 10, 10);
    const Outline lShape{{{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}}, {0, 0}, 0.0};
    const ContactCase cases[] = {
        {"rectangular pocket",
         SolidBooleanOperation::subtract,
         {{block, 0, 10}, {rectangleOutline(2, 2, 8, 8), 7, 10}},
         1000 - 108,
         11,
         pocketEngine},
        {"pocket in one arm of an L",
         SolidBooleanOperation::subtract,
         {{lShape, 0, 4}, {rectangleOutline(4, 0.5, 9, 2.5), 1, 4}},
         4 * 51 - 30,
         13,
         pocketEngine},
        {"pocket in a hexagonal prism",
         SolidBooleanOperation::subtract,
         {{Outline{regularPolygon(6, 5), {0, 0}, 0.0}, 0, 3}, {rectangleOutline(-1, -1, 1, 1), 2, 3}},
         3 * 1.5 * std::sqrt(3.0) * 25 - 4,
         13,
         pocketEngine},
        {"block standing on an L",
         SolidBooleanOperation::unite,
         {{lShape, 0, 2}, {rectangleOutline(0.5, 4, 2.5, 9), 2, 6}},
         2 * 51 + 40,
         13,
         unionEngine},
        {"square ring sunk around a square through hole",
         SolidBooleanOperation::subtract,
         {{block, 0, 5, {rectangleOutline(4, 4, 6, 6)}},
          {rectangleOutline(3, 3, 7, 7), 3, 5, {rectangleOutline(4, 4, 6, 6)}}},
         500 - 20 - 24,
         15,
         rimPocketEngine},
        {"square tube on a plate over its square hole",
         SolidBooleanOperation::unite,
         {{block, 0, 2, {rectangleOutline(4, 4, 6, 6)}},
          {rectangleOutline(3, 3, 7, 7), 2, 4, {rectangleOutline(4, 4, 6, 6)}}},
         200 - 8 + 24,
         19,
         rimUnionEngine},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SolidUnionOperand> operands = operandsOfSolids(c.solids);
        const SolidUnionResult general = evaluateContactCase(c.operation, operands);
        ASSERT_NE(general.brep, nullptr) << general.message;
        EXPECT_NEAR(planarBrepVolume(*general.brep), c.volume, 1e-9 * c.volume);
        const SolidUnionResult contact = c.operation == SolidBooleanOperation::subtract
                                             ? planarContactPocket(operands, 77, {}, {}, {})
                                             : planarContactUnion(operands, 77, {}, {}, {}, true);
        EXPECT_EQ(contact.message, c.engine);
        expectSolid(contact, c.volume, c.faces);
    }
}

// Cases whose faces meet without one certified inside the other: no contact
// engine may take them, so without the freeform engine the Boolean stays
// unresolved; with it, the general engine gives the exact solids.
TEST(PlanarContactBoolean, ContactsThatAreNotCertifiedAreLeftToTheGeneralEngines) {
    const Outline block = rectangleOutline(0, 0, 10, 10);
    const std::vector<SolidUnionOperand> leaving =
        operandsOfSolids({{block, 0, 10}, {circleOutline(8.5, 5, 1.501), 7, 10}});
    const SolidUnionResult pocket = planarContactPocket(leaving, 77, {}, {}, {});
    EXPECT_EQ(pocket.code, "union_contact_unresolved");
    EXPECT_EQ(pocket.message, "Pocket footprint is not certified contained");
    EXPECT_FALSE(evaluateContactCase(SolidBooleanOperation::subtract, leaving).settled());

    // A block on the plate's edge, touching it along one edge line only.
    const std::vector<SolidUnionOperand> edgeTouch =
        operandsOfSolids({{block, 0, 2, {circleOutline(5, 5, 1)}}, {rectangleOutline(10, 0, 12, 10), 2, 4}});
    for (const bool curved : {false, true}) {
        const SolidUnionResult joined = planarContactUnion(edgeTouch, 77, {}, {}, {}, curved);
        EXPECT_EQ(joined.code, "union_contact_unresolved");
        EXPECT_EQ(joined.message, "Contact footprint is not certified contained");
    }
    EXPECT_FALSE(evaluateContactCase(SolidBooleanOperation::unite, edgeTouch).settled());
    EXPECT_FALSE(evaluateContactCase(SolidBooleanOperation::subtract, edgeTouch).settled());

    // The ring reaches below the blind hole's floor: the old floor would
    // have to be cut.
    const std::vector<SolidUnionOperand> deepRing = operandsOfSolids(
        {{block, 0, 5, {}, {{{5, 5}, 1, 1}}}, {circleOutline(5, 5, 2), 3, 5, {circleOutline(5, 5, 1)}}});
    EXPECT_EQ(planarContactPocket(deepRing, 77, {}, {}, {}).code, "union_contact_unresolved");
    EXPECT_FALSE(evaluateContactCase(SolidBooleanOperation::subtract, deepRing).settled());

    const std::vector<SolidUnionOperand> overhang = operandsOfSolids({{block, 0, 2}, {circleOutline(9, 5, 2), 2, 5}});
    EXPECT_EQ(planarContactUnion(overhang, 77, {}, {}, {}, false).message,
              "Contact footprint is not certified contained");
    EXPECT_FALSE(evaluateContactCase(SolidBooleanOperation::unite, overhang).settled());
    const std::vector<SolidUnionOperand> standing = operandsOfSolids({{block, 0, 2}, {circleOutline(5, 5, 2), 2, 5}});
    EXPECT_FALSE(evaluateContactCase(SolidBooleanOperation::intersect, standing).settled());

    const SolidUnionCanonicalization newest = newestSolidUnionCanonicalization();
    // The pocket breaks out through the side x = 10 by the circle's segment
    // beyond it.
    const double r = 1.501;
    const double segment = r * r * std::acos(1.5 / r) - 1.5 * std::sqrt(r * r - 1.5 * 1.5);
    expectGeneralSolid(evaluateContactCase(SolidBooleanOperation::subtract, leaving, newest, true),
                       1000 - 3 * (std::numbers::pi * r * r - segment), 8);
    EXPECT_EQ(evaluateContactCase(SolidBooleanOperation::unite, edgeTouch, newest, true).code,
              "boolean_disconnected_result");
    // Touching along an edge removes nothing: the plate stays as it was.
    expectGeneralSolid(evaluateContactCase(SolidBooleanOperation::subtract, edgeTouch, newest, true),
                       200 - 2 * std::numbers::pi, 7);
    // Ring wall, ring floor, the island's wall and top.
    expectGeneralSolid(evaluateContactCase(SolidBooleanOperation::subtract, deepRing, newest, true),
                       500 - std::numbers::pi - 6 * std::numbers::pi, 10);
    expectGeneralSolid(evaluateContactCase(SolidBooleanOperation::unite, overhang, newest, true),
                       200 + 12 * std::numbers::pi, 9);
    const SolidUnionResult touching = evaluateContactCase(SolidBooleanOperation::intersect, standing, newest, true);
    EXPECT_TRUE(touching.definitive);
    EXPECT_EQ(touching.code, "boolean_empty");
}

TEST(PlanarContactBoolean, ASubtractedToolThatOnlyStandsOnTheBaseRemovesNoMaterial) {
    const std::vector<SolidUnionOperand> operands =
        operandsOfSolids({{rectangleOutline(0, 0, 10, 10), 0, 2}, {circleOutline(5, 5, 2), 2, 5}});
    const SolidUnionResult pocket = planarContactPocket(operands, 77, {}, {}, {});
    EXPECT_EQ(pocket.message, "No coplanar pocket cap");
    const SolidUnionResult result = evaluateContactCase(SolidBooleanOperation::subtract, operands);
    EXPECT_EQ(result.code, "boolean_no_material_removed");
    EXPECT_EQ(result.brep, nullptr);
}

}  // namespace
}  // namespace morvi::topology
