// The exact prismatic Boolean through the solid Boolean entry and through
// its own entry: every case's result validated, its volume against the
// exact value and its vertices within 1e-9 of their analytic positions;
// the driver's statuses, retries, refusals, provenance and shells.

#include "topology/boolean/prismatic/prismatic_boolean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/prismatic/prismatic_cases.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {
namespace {

SolidUnionCanonicalization prismaticAtRevision(std::uint32_t revision) {
    SolidUnionCanonicalization c = newestSolidUnionCanonicalization();
    c.revision = revision;
    return c;
}

std::size_t bodyCount(const Brep& brep) { return brep.storage.bodies.size(); }

TEST(PrismaticBoolean, CasesAreExactThroughTheBooleanEntry) {
    for (const CurvedCase& c : curvedBooleanCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<SolidUnionOperand> operands = curvedOperands(c.operands);
        const SolidUnionResult result =
            evaluateSolidBoolean(c.operation, operands, 700, {}, c.limits, {}, newestSolidUnionCanonicalization());
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_EQ(result.code, "boolean_ready");
        EXPECT_EQ(result.message, "Validated exact prismatic Boolean");
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        EXPECT_EQ(bodyCount(*result.brep), c.bodies);
        EXPECT_NEAR(prismaticBrepVolume(*result.brep), c.volume, 1e-9 * std::max(1.0, c.volume));
        EXPECT_LE(vertexDeviation(*result.brep, finishedVertices(c)), 1e-9);
        // Every face of the result names the operand face it lies on.
        EXPECT_GE(result.faceSources.size(), result.brep->storage.faces.size());
        EXPECT_TRUE(result.provenanceResolved);
    }
}

TEST(PrismaticBoolean, TheEngineEntryGivesTheSameResults) {
    for (const CurvedCase& c : curvedBooleanCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<SolidUnionOperand> operands = curvedOperands(c.operands);
        const GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
        const SolidUnionResult result = prismaticBoolean(c.operation, operands, 701, {}, c.limits, {});
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_FALSE(result.definitive);
        EXPECT_FALSE(result.provenanceResolved) << "the engine leaves the provenance to the entry";
        EXPECT_NEAR(prismaticBrepVolume(*result.brep), c.volume, 1e-9 * std::max(1.0, c.volume));
        for (const ResultFaceSource& source : result.faceSources) EXPECT_EQ(source.resultFace.namespaceWord(), 701u);
    }
}

TEST(PrismaticBoolean, ACircleMetOnceInWholeCircleModeIsKept) {
    // Before whole circles were retried, the short pieces left by the
    // near-tangency cannot be classified.
    const std::vector<CurvedCase> cases = curvedBooleanCases();
    const auto tangent = std::find_if(cases.begin(), cases.end(),
                                      [](const CurvedCase& c) { return c.name == "circle tangent to one line"; });
    ASSERT_NE(tangent, cases.end());
    const std::vector<SolidUnionOperand> operands = curvedOperands(tangent->operands);
    {
        // The attempt driver's retry with the cylinder turned about its axis
        // is left out, so that the first evaluation's failure shows.
        BooleanEngines unrotated = builtInBooleanEngines();
        unrotated.operandSymmetryAxis = {};
        const BooleanEnginesScope scope(std::move(unrotated));
        const SolidUnionResult before =
            evaluateSolidBoolean(tangent->operation, operands, 702, {}, {}, {},
                                 prismaticAtRevision(geometry::kRevisionPrismaticWholeCircleRetry - 1));
        EXPECT_EQ(before.code, "union_ambiguous");
        EXPECT_EQ(before.message, "Curved Boolean split is below reliable resolution");
    }
    // With it, the turned cylinder's seam no longer meets the near-tangency.
    const SolidUnionResult turned =
        evaluateSolidBoolean(tangent->operation, operands, 702, {}, {}, {},
                             prismaticAtRevision(geometry::kRevisionPrismaticWholeCircleRetry - 1));
    ASSERT_NE(turned.brep, nullptr) << turned.code << ": " << turned.message;
    EXPECT_NEAR(prismaticBrepVolume(*turned.brep), 40.0 + 4.0 * std::numbers::pi, 1e-9);
    // From the retry's revision the cylinder survives as the second body
    // (the case table checks its volume and vertices).
    const SolidUnionResult after =
        evaluateSolidBoolean(tangent->operation, operands, 702, {}, {}, {},
                             prismaticAtRevision(geometry::kRevisionPrismaticWholeCircleRetry));
    ASSERT_NE(after.brep, nullptr) << after.code << ": " << after.message;
    EXPECT_EQ(bodyCount(*after.brep), 2u);
    EXPECT_NEAR(prismaticBrepVolume(*after.brep), 40.0 + 4.0 * std::numbers::pi, 1e-9);
}

TEST(PrismaticBoolean, AToolCapOnlyBorderingAResultCapIsNoSource) {
    // The tool's caps lie on the plate's: the hole's rim borders the plate's
    // top cap without the tool's cap covering any of it.
    const std::vector<SolidUnionOperand> operands =
        curvedOperands({CurvedOperand{rectangleProfile(0, 0, 6, 4), {}, 0, 1, false},
                        CurvedOperand{circleProfile({3, 2}, 1.0, true), {}, 0, 1, false}});
    const GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    const SolidUnionResult result = prismaticBoolean(SolidBooleanOperation::subtract, operands, 703, {}, {}, {});
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    EXPECT_NEAR(prismaticBrepVolume(*result.brep), 24.0 - std::numbers::pi, 1e-9);
    std::size_t capSources = 0;
    for (const ResultFaceSource& source : result.faceSources) {
        const Face* face = result.brep->findFace(source.resultFace);
        const auto* plane = std::get_if<geometry::PlanarSurface>(&result.brep->findSurface(face->surface)->value());
        if (plane == nullptr || std::fabs(plane->placement().axis().z()) < 0.5) continue;
        ++capSources;
        EXPECT_EQ(source.operand, operands[0].identity) << "the tool's cap only borders the result's cap";
    }
    EXPECT_EQ(capSources, 2u);

    // Where both caps cover the result cap, both are its sources.
    const std::vector<SolidUnionOperand> joined =
        curvedOperands({CurvedOperand{rectangleProfile(0, 0, 6, 4), {}, 0, 1, false},
                        CurvedOperand{circleProfile({6, 2}, 1.0, true), {}, 0, 1, false}});
    const SolidUnionResult both = prismaticBoolean(SolidBooleanOperation::unite, joined, 703, {}, {}, {});
    ASSERT_NE(both.brep, nullptr) << both.code << ": " << both.message;
    std::set<IdentityWords> topSources;
    for (const ResultFaceSource& source : both.faceSources) {
        const Face* face = both.brep->findFace(source.resultFace);
        const auto* plane = std::get_if<geometry::PlanarSurface>(&both.brep->findSurface(face->surface)->value());
        if (plane != nullptr && plane->placement().axis().z() > 0.5) topSources.insert(source.operand);
    }
    EXPECT_EQ(topSources.size(), 2u);
}

TEST(PrismaticBoolean, DriverStatusesAndRefusals) {
    const GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    const std::vector<SolidUnionOperand> plateAndTool =
        curvedOperands({CurvedOperand{rectangleProfile(0, 0, 6, 4), {}, 0, 1, false},
                        CurvedOperand{circleProfile({3, 2}, 1.0, true), {}, -1, 2, false}});
    auto outcome = [](const SolidUnionResult& r) { return r.code + ": " + r.message; };

    EXPECT_EQ(outcome(prismaticBoolean(SolidBooleanOperation::unite, {}, 1, {}, {}, {})),
              "union_operand: Invalid curved Boolean operand count");
    std::vector<SolidUnionOperand> many(33, plateAndTool[0]);
    EXPECT_EQ(outcome(prismaticBoolean(SolidBooleanOperation::unite, many, 1, {}, {}, {})),
              "union_operand: Invalid curved Boolean operand count");
    std::vector<SolidUnionOperand> twice = plateAndTool;
    twice[0].identity = twice[1].identity;
    EXPECT_EQ(outcome(prismaticBoolean(SolidBooleanOperation::unite, twice, 1, {}, {}, {})),
              "union_operand: Duplicate operand identity");

    // Boxes alone are left to the other engines.
    const PlanarSolid box = makeBlock(3, 0, 0, 0, 1, 1, 1);
    const SolidUnionOperand boxes[] = {operandOf(box, 1), operandOf(box, 2, translation(0.5, 0, 0))};
    EXPECT_EQ(prismaticBoolean(SolidBooleanOperation::unite, boxes, 1, {}, {}, {}).code, "union_surface_unsupported");
    EXPECT_FALSE(admitsPrismaticBoolean(boxes));
    EXPECT_TRUE(admitsPrismaticBoolean(plateAndTool));
    const SolidUnionOperand tilted[] = {
        plateAndTool[1], operandOf(box, 9,
                                   geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, std::cos(0.3), -std::sin(0.3), 0, 0,
                                                                     std::sin(0.3), std::cos(0.3), 0, 0, 0, 0, 1}))};
    EXPECT_FALSE(admitsPrismaticBoolean(tilted));

    // A tool that misses the body leaves it unchanged.
    std::vector<SolidUnionOperand> apart = plateAndTool;
    apart[1].placement = translation(20, 0, 0);
    const SolidUnionResult unchanged = prismaticBoolean(SolidBooleanOperation::subtract, apart, 1, {}, {}, {});
    EXPECT_EQ(unchanged.code, "boolean_unchanged");
    ASSERT_NE(unchanged.brep, nullptr);
    EXPECT_NEAR(prismaticBrepVolume(*unchanged.brep), 24.0, 1e-12);
    // Intersecting disjoint prisms is definitively empty.
    const SolidUnionResult empty = prismaticBoolean(SolidBooleanOperation::intersect, apart, 1, {}, {}, {});
    EXPECT_EQ(empty.code, "boolean_empty");
    EXPECT_TRUE(empty.definitive);
    EXPECT_TRUE(empty.message.empty());
    EXPECT_EQ(empty.brep, nullptr);

    EXPECT_EQ(outcome(prismaticBoolean(SolidBooleanOperation::subtract, plateAndTool, 1, {}, {}, [] { return true; })),
              "union_cancelled: Curved Boolean cancelled");
    SolidUnionLimits small;
    small.maxWork = 50;
    EXPECT_EQ(outcome(prismaticBoolean(SolidBooleanOperation::subtract, plateAndTool, 1, {}, small, {})),
              "union_budget: Curved Boolean work budget exceeded");
    BrepValidationPolicy bad;
    bad.tolerance.linear = -1.0;
    EXPECT_EQ(prismaticBoolean(SolidBooleanOperation::subtract, plateAndTool, 1, bad, {}, {}).code, "union_invalid");
}

TEST(PrismaticBoolean, CapDepthsCloserThanTheToleranceAreOneLevel) {
    const GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    const std::vector<SolidUnionOperand> operands =
        curvedOperands({CurvedOperand{rectangleProfile(0, 0, 4, 2), {}, 0, 1, false},
                        CurvedOperand{circleProfile({4, 1}, 1.0, true), {}, 1e-8, 1, false}});
    const SolidUnionResult result = prismaticBoolean(SolidBooleanOperation::unite, operands, 704, {}, {}, {});
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    std::set<double> capHeights;
    for (const Face& face : result.brep->storage.faces) {
        const auto* plane = std::get_if<geometry::PlanarSurface>(&result.brep->findSurface(face.surface)->value());
        if (plane != nullptr && std::fabs(plane->placement().axis().z()) > 0.5)
            capHeights.insert(plane->placement().origin().z());
    }
    EXPECT_EQ(capHeights, (std::set<double>{0.0, 1.0}));
}

TEST(PrismaticBoolean, ShellsVoidsAndEdgeContacts) {
    const GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    // The cavity case: one body of an outer shell and a void.
    const std::vector<CurvedCase> cases = curvedBooleanCases();
    const auto cavity =
        std::find_if(cases.begin(), cases.end(), [](const CurvedCase& c) { return c.name == "closed cavity"; });
    const SolidUnionResult hollow =
        prismaticBoolean(cavity->operation, curvedOperands(cavity->operands), 705, {}, {}, {});
    ASSERT_NE(hollow.brep, nullptr) << hollow.code << ": " << hollow.message;
    ASSERT_EQ(hollow.brep->storage.bodies.size(), 1u);
    ASSERT_EQ(hollow.brep->storage.bodies[0].shells.size(), 2u);
    EXPECT_EQ(hollow.brep->findShell(hollow.brep->storage.bodies[0].shells[1])->role, ShellRole::inner);

    // The ring's inner side runs clockwise: its cylinders face inwards.
    const auto ring = std::find_if(cases.begin(), cases.end(), [](const CurvedCase& c) { return c.name == "ring"; });
    const SolidUnionResult band = prismaticBoolean(ring->operation, curvedOperands(ring->operands), 706, {}, {}, {});
    ASSERT_NE(band.brep, nullptr);
    std::size_t inward = 0;
    for (const Face& face : band.brep->storage.faces) {
        const auto* cylinder =
            std::get_if<geometry::CylindricalSurface>(&band.brep->findSurface(face.surface)->value());
        if (cylinder != nullptr && !face.sameSense) {
            EXPECT_EQ(cylinder->radius(), 1.0);
            ++inward;
        }
    }
    EXPECT_EQ(inward, 4u);

    // Sections touching at one point: the union pinches there.
    const std::vector<SolidUnionOperand> touching =
        curvedOperands({CurvedOperand{circleProfile({0, 0}, 1.0, true), {}, 0, 1, false},
                        CurvedOperand{circleProfile({2, 0}, 1.0, true), {}, 0, 1, false}});
    EXPECT_EQ(prismaticBoolean(SolidBooleanOperation::unite, touching, 707, {}, {}, {}).message,
              "Curved boundaries meet at a non-manifold point");
    const SolidUnionResult cut = prismaticBoolean(SolidBooleanOperation::subtract, touching, 707, {}, {}, {});
    EXPECT_EQ(cut.code, "boolean_unchanged");
    ASSERT_NE(cut.brep, nullptr);
    EXPECT_NEAR(prismaticBrepVolume(*cut.brep), std::numbers::pi, 1e-12);
    EXPECT_EQ(prismaticBoolean(SolidBooleanOperation::intersect, touching, 707, {}, {}, {}).code, "boolean_empty");

    // A box and a half disc stacked on it, sharing only the edge along
    // their common side at the level between them: no single solid.
    const Profile halfDisc{lineCurve({2, 2}, {2, 0}), arcCurve({2, 1}, 1.0, -std::numbers::pi / 2, std::numbers::pi)};
    Profile closed = halfDisc;
    closed[1].end = closed[0].start;
    const std::vector<SolidUnionOperand> stacked = curvedOperands(
        {CurvedOperand{rectangleProfile(0, 0, 2, 2), {}, 0, 1, false}, CurvedOperand{closed, {}, 1, 2, false}});
    const SolidUnionResult joined = prismaticBoolean(SolidBooleanOperation::unite, stacked, 707, {}, {}, {});
    EXPECT_EQ(joined.code, "boolean_disconnected_result");
    EXPECT_EQ(joined.message, "the parts meet along an edge without joining there and do not make one connected solid");
    const GeometryRevisionScope older(geometry::kRevisionEdgeOnlyUnionRefused - 1);
    EXPECT_EQ(prismaticBoolean(SolidBooleanOperation::unite, stacked, 707, {}, {}, {}).message,
              "Curved union has an open edge or non-manifold contact");
}

TEST(PrismaticBoolean, SplineSidesCarryPCurvesFromTheirRevision) {
    const std::vector<CurvedCase> cases = curvedBooleanCases();
    const auto arch = std::find_if(cases.begin(), cases.end(),
                                   [](const CurvedCase& c) { return c.name == "spline arch minus a box"; });
    const std::vector<SolidUnionOperand> operands = curvedOperands(arch->operands);
    auto splinePCurves = [&](std::uint32_t revision) {
        const GeometryRevisionScope scope(revision);
        const SolidUnionResult result = prismaticBoolean(arch->operation, operands, 708, {}, {}, {});
        EXPECT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        if (result.brep == nullptr) return std::size_t{0};
        std::size_t count = 0;
        for (const PCurve& pcurve : result.brep->storage.pCurves) {
            if (result.brep->findSurface(pcurve.surface)->kind() == geometry::SurfaceKind::bspline) ++count;
        }
        return count;
    };
    // Two pieces of the arch bound the result, four edges each.
    EXPECT_EQ(splinePCurves(geometry::kRevisionPrismaticSplineSidePCurves), 8u);
    EXPECT_EQ(splinePCurves(geometry::kRevisionPrismaticSplineSidePCurves - 1), 0u);
}

TEST(PrismaticBoolean, TheEntryChoosesThisEngineForParallelPrisms) {
    ASSERT_TRUE(builtInBooleanEngines().prismatic);
    // With the slot emptied the curved Boolean has no engine left.
    BooleanEngines none;
    const BooleanEnginesScope scope(none);
    const CurvedCase plate = plateWithHoles(1);
    const SolidUnionResult result = evaluateSolidBoolean(plate.operation, curvedOperands(plate.operands), 709, {},
                                                         plate.limits, {}, newestSolidUnionCanonicalization());
    EXPECT_EQ(result.brep, nullptr);
    EXPECT_EQ(result.code, "union_surface_unsupported");
}

}  // namespace
}  // namespace morvi::topology::testing
