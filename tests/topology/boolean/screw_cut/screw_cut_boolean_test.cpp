// Threads cut into and joined onto shafts through the solid Boolean entry,
// with every other engine replaced by one that fails, so that each result
// is the screw-cut engine's: validated again here, its volume against the
// helical sweep of the form integrated independently, its provenance
// complete. Also what the entry refuses, and the cancel between turns.

#include "topology/boolean/screw_cut/screw_cut_boolean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "tests/topology/boolean/screw_cut/thread_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/boolean_provenance.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {
namespace {

constexpr auto cut = SolidBooleanOperation::subtract;
constexpr auto join = SolidBooleanOperation::unite;

// The built-in screw cut, and engines that fail for everything else.
BooleanEngines screwCutOnly() {
    BooleanEngines engines;
    engines.screwCut = builtInBooleanEngines().screwCut;
    const auto failing = [](auto, auto, auto, auto, auto, auto) {
        return failedSolidUnion("not_screw_cut", "Another engine was asked");
    };
    engines.prismatic = failing;
    engines.separatedShell = failing;
    engines.freeform = failing;
    return engines;
}

struct ThreadOperands {
    PlanarSolid shaft;
    PlanarSolid tool;
    std::vector<SolidUnionOperand> list;
};

ThreadOperands threadOperandsOf(const ThreadCase& c) {
    ThreadOperands o{makeShaft(31, c.shaft), makeThreadTool(32, c.tool), {}};
    o.list = {operandOf(o.shaft, 1), operandOf(o.tool, 2)};
    return o;
}

std::string describeThread(const ThreadCase& c, const char* ends) {
    return std::string(c.operation == cut ? "cut" : "join") + (c.tool.hand > 0 ? " right" : " left") + " hand, " +
           std::to_string(c.tool.turns) + " turns, " + ends +
           (c.shaft.highChamferDepth > 0 ? ", chamfer " + std::to_string(c.shaft.highChamferDepth) : "") +
           (c.tool.startAngle != 0 ? ", at " + std::to_string(c.tool.startAngle) : "");
}

void expectCompleteProvenance(const SolidUnionResult& result, const std::vector<SolidUnionOperand>& operands,
                              double threadedRadius) {
    EXPECT_TRUE(result.provenanceResolved);
    EXPECT_EQ(result.operandSources, collectOperandSources(operands));
    const Brep& brep = *result.brep;
    std::set<ResultEntity> recorded;
    for (const EntityProvenance& record : result.entityProvenance) {
        EXPECT_FALSE(record.sources.empty());
        EXPECT_TRUE(std::is_sorted(record.sources.begin(), record.sources.end()));
        EXPECT_TRUE(recorded.insert(record.entity).second) << "two records of one entity";
    }
    for (const Face& face : brep.storage.faces) EXPECT_TRUE(recorded.contains(face.id));
    for (const Edge& edge : brep.storage.edges) EXPECT_TRUE(recorded.contains(edge.id));
    for (const Vertex& vertex : brep.storage.vertices) EXPECT_TRUE(recorded.contains(vertex.id));
    EXPECT_EQ(result.faceSources.size(), brep.storage.faces.size());
    for (const ResultFaceSource& source : result.faceSources) {
        const auto operand = std::find_if(operands.begin(), operands.end(),
                                          [&](const SolidUnionOperand& o) { return o.identity == source.operand; });
        ASSERT_NE(operand, operands.end());
        EXPECT_NE(operand->brep->findFace(source.sourceFace), nullptr);
    }
    // An entity carried over stands for one entity of its own kind of the
    // body with the cylinder; the shaft's end faces are carried over, and
    // nothing of the tool or of the cylinder face is.
    const IdentityWords shaft = operands[0].identity;
    for (const EntityProvenance& record : result.entityProvenance) {
        if (record.inherited) {
            ASSERT_EQ(record.sources.size(), 1u);
            EXPECT_EQ(record.sources.front().operand, shaft);
            EXPECT_EQ(record.sources.front().entity.index(), record.entity.index());
        }
        const auto* faceId = std::get_if<FaceId>(&record.entity);
        if (faceId == nullptr) continue;
        const geometry::AnalyticSurface& surface = *brep.findSurface(brep.findFace(*faceId)->surface);
        const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value());
        const bool band = cylinder != nullptr && cylinder->radius() == threadedRadius;
        if (record.sources.front().operand != shaft || band) {
            EXPECT_FALSE(record.inherited);
        }
        const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value());
        if (plane == nullptr || std::abs(plane->placement().axis().z()) < 0.5) continue;
        EXPECT_TRUE(record.inherited);
        ASSERT_EQ(record.sources.size(), 1u);
        EXPECT_EQ(record.sources.front().operand, shaft);
    }
}

struct ThreadRow {
    ThreadCase c;
    const char* ends;
};

// Each row through the Boolean entry: a validated result of the thread's
// volume with complete provenance.
void expectExactThreads(const std::vector<ThreadRow>& rows) {
    const BooleanEnginesScope scope(screwCutOnly());
    for (const ThreadRow& row : rows) {
        SCOPED_TRACE(describeThread(row.c, row.ends));
        const ThreadOperands operands = threadOperandsOf(row.c);
        const SolidUnionResult result =
            evaluateSolidBoolean(row.c.operation, operands.list, 77, {}, {}, {}, newestSolidUnionCanonicalization());
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_TRUE(result.code.empty());
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        const double thread = threadVolume(row.c);
        EXPECT_NEAR(measuredVolume(row.c, *result.brep), expectedVolume(row.c), 1e-6 * thread);
        expectCompleteProvenance(result, operands.list, row.c.shaft.radius);
    }
}

TEST(ScrewCutBoolean, ThreadsShaftsExactlyThroughTheBooleanEntry) {
    std::vector<ThreadRow> rows;
    for (const auto operation : {cut, join}) {
        for (const int hand : {1, -1}) {
            for (const double turns : {1.0, 5.0}) {
                rows.push_back({threadCase(operation, turns, hand, ThreadEnds::inside), "inside"});
                rows.push_back({threadCase(operation, turns, hand, ThreadEnds::runsOutAtTop), "runs out at the top"});
                rows.push_back(
                    {threadCase(operation, turns, hand, ThreadEnds::runsOutAtBoth), "runs out at both ends"});
                // A join never reaches a chamfer; past the ends it keeps the cones.
                rows.push_back({threadCase(operation, turns, hand,
                                           operation == cut ? ThreadEnds::runsOutAtBoth : ThreadEnds::inside, 0.5),
                                "chamfered ends"});
            }
        }
        if (operation == cut) {
            // Chamfers shallower than the thread, which stops short of the
            // flat faces past them.
            rows.push_back({threadCase(cut, 1.0, 1, ThreadEnds::runsOutAtBoth, 0.3), "chamfered ends"});
            // Short chamfers: the groove runs on into the flat faces, across
            // the far circles.
            for (const int hand : {1, -1}) {
                for (const double turns : {1.0, 5.0}) {
                    ThreadRow row{threadCase(cut, turns, hand, ThreadEnds::runsOutAtBoth, 0.2),
                                  "short chamfers crossed"};
                    row.c.shaft.lowChamferLength = row.c.shaft.highChamferLength = 0.1;
                    rows.push_back(row);
                }
            }
        }
        rows.push_back({threadCase(operation, 0.75, -1, ThreadEnds::runsOutAtTop), "less than a turn, runs out"});
        rows.push_back({threadCase(operation, 1.5, 1, ThreadEnds::inside), "a turn and a half"});
        // The form starting away from the cylinder's seam.
        for (const double angle : {1.0, 4.0}) {
            for (const ThreadEnds ends : {ThreadEnds::inside, ThreadEnds::runsOutAtBoth}) {
                ThreadRow row{threadCase(operation, 2.5, angle > 2 ? -1 : 1, ends, operation == cut ? 0.3 : 0.0),
                              "started off the seam"};
                row.c.tool.startAngle = angle;
                rows.push_back(row);
            }
        }
        // Threads inside the bore of a tube (the material outside the cylinder).
        for (const int hand : {1, -1}) {
            rows.push_back({threadCase(operation, 1.0, hand, ThreadEnds::inside, 0.0, true), "in a bore"});
            rows.push_back({threadCase(operation, 2.5, hand, ThreadEnds::runsOutAtBoth, 0.0, true), "in a bore"});
        }
    }
    expectExactThreads(rows);
}

TEST(ScrewCutBoolean, ThreadsFiftyTurnsExactly) {
    std::vector<ThreadRow> rows;
    for (const auto operation : {cut, join}) {
        rows.push_back({threadCase(operation, 50.0, 1, ThreadEnds::inside), "inside"});
        rows.push_back({threadCase(operation, 50.0, -1, ThreadEnds::runsOutAtBoth), "runs out at both ends"});
    }
    ThreadRow chamfered{threadCase(cut, 50.0, 1, ThreadEnds::runsOutAtBoth, 0.2), "short chamfers crossed"};
    chamfered.c.shaft.lowChamferLength = chamfered.c.shaft.highChamferLength = 0.1;
    rows.push_back(chamfered);
    expectExactThreads(rows);
}

TEST(ScrewCutBoolean, AJoinFindsTheCylinderInEitherOperand) {
    const ThreadCase c = threadCase(join, 1.0, 1, ThreadEnds::inside);
    const ThreadOperands o = threadOperandsOf(c);
    const std::vector<SolidUnionOperand> toolFirst{o.list[1], o.list[0]};
    const std::optional<SolidUnionResult> result = screwCutBoolean(join, toolFirst, 5, {});
    ASSERT_TRUE(result.has_value());
    EXPECT_NEAR(measuredVolume(c, *result->brep), expectedVolume(c), 1e-6 * threadVolume(c));
    // A subtraction searches only the body being cut.
    EXPECT_FALSE(screwCutBoolean(cut, toolFirst, 5, {}).has_value());
}

TEST(ScrewCutBoolean, IsTheBuiltInEnginesFirstChoiceFromRevision22) {
    const ThreadCase c = threadCase(cut, 1.0, 1, ThreadEnds::runsOutAtTop);
    const ThreadOperands o = threadOperandsOf(c);
    for (const std::uint32_t revision : {geometry::kRevisionScrewCutFirst, geometry::kNewestGeometryRevision}) {
        SCOPED_TRACE(revision);
        std::optional<SolidUnionResult> threaded;
        BooleanEngines engines = builtInBooleanEngines();
        engines.screwCut = [&](auto operation, auto operands, auto idNamespace, auto policy, auto cancel) {
            threaded = builtInBooleanEngines().screwCut(operation, operands, idNamespace, policy, cancel);
            return threaded;
        };
        const BooleanEnginesScope scope(std::move(engines));
        SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
        canonicalization.revision = revision;
        const SolidUnionResult result = evaluateSolidBoolean(cut, o.list, 77, {}, {}, {}, canonicalization);
        ASSERT_TRUE(threaded.has_value());
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_EQ(result.brep, threaded->brep);
        EXPECT_NEAR(measuredVolume(c, *result.brep), expectedVolume(c), 1e-6 * threadVolume(c));
    }
}

TEST(ScrewCutBoolean, GivesNoResultForOperandsItDoesNotTake) {
    const ThreadCase c = threadCase(cut, 1.0, 1, ThreadEnds::inside);
    const ThreadOperands o = threadOperandsOf(c);
    const PlanarSolid extra = makeShaft(33, c.shaft);
    const std::vector<SolidUnionOperand> three{o.list[0], o.list[1], operandOf(extra, 3)};
    std::vector<SolidUnionOperand> moved = o.list;
    moved[1].placement = translation(0, 0, 0.25);
    SolidUnionOperand missing = o.list[1];
    missing.brep = nullptr;
    EXPECT_FALSE(screwCutBoolean(SolidBooleanOperation::intersect, o.list, 5, {}).has_value());
    EXPECT_FALSE(screwCutBoolean(cut, three, 5, {}).has_value());
    EXPECT_FALSE(screwCutBoolean(cut, moved, 5, {}).has_value()) << "a translated operand is never taken";
    EXPECT_FALSE(screwCutBoolean(cut, std::vector{o.list[0], missing}, 5, {}).has_value());
    EXPECT_TRUE(screwCutBoolean(cut, o.list, 5, {}).has_value());

    // A cylinder face a hair short of a whole turn is no candidate.
    BrepStorage storage = o.shaft.brep->storage;
    for (geometry::AnalyticSurface& surface : storage.surfaces) {
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value()))
            surface = geometry::CylindricalSurface(cylinder->id(), cylinder->placement(), cylinder->radius(),
                                                   {{0.0, geometry::twoPi - 2e-9}, cylinder->domain().v});
    }
    const PlanarSolid narrowed{makeBrep(std::move(storage)), o.shaft.body};
    EXPECT_FALSE(screwCutBoolean(cut, std::vector{operandOf(narrowed, 1), o.list[1]}, 5, {}).has_value());
}

TEST(ScrewCutBoolean, ACancelBetweenTurnsEndsTheBoolean) {
    const ThreadCase c = threadCase(cut, 50.0, 1, ThreadEnds::runsOutAtBoth);
    const ThreadOperands o = threadOperandsOf(c);
    // Never cancelled, the callback is asked at least once a turn.
    int asked = 0;
    ASSERT_TRUE(screwCutBoolean(cut, o.list, 5, {}, [&] { return ++asked < 0; }).has_value());
    EXPECT_GE(asked, 50);

    for (const int at : {1, 7, asked / 2}) {
        SCOPED_TRACE("cancelled at question " + std::to_string(at));
        int questions = 0;
        auto cancel = [&] { return ++questions >= at; };
        EXPECT_FALSE(screwCutBoolean(cut, o.list, 5, {}, cancel).has_value());
        // The attempt stops at the cancel and no other candidate is tried.
        EXPECT_LE(questions, at + 1);

        questions = 0;
        std::vector<std::string> otherEngines;
        BooleanEngines engines = screwCutOnly();
        engines.freeform = [&](auto, auto, auto, auto, auto, auto) {
            otherEngines.push_back("freeform");
            return failedSolidUnion("not_screw_cut", "Another engine was asked");
        };
        const BooleanEnginesScope scope(std::move(engines));
        const SolidUnionResult result =
            evaluateSolidBoolean(cut, o.list, 77, {}, {}, cancel, newestSolidUnionCanonicalization());
        EXPECT_EQ(result.brep, nullptr);
        EXPECT_EQ(result.code, "union_cancelled");
        EXPECT_TRUE(otherEngines.empty());
    }
}

}  // namespace
}  // namespace morvi::topology::testing
