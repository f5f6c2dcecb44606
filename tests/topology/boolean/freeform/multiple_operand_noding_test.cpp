// The noding of cuts where three operands meet, through the engine's passes
// on real solids: a block, a cylinder standing through its top and a second
// block whose side wall crosses both. The top, the cylinder and the wall
// meet at two points known exactly, which every cut through them must end
// at after the noding.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/boolean/freeform/shared_cut_records.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::NativeCut;
using geometry::Point3;

// The wall is the block x >= wallX; the cylinder of radius 1 stands about
// (2, 2) from z = -1 to 3.
std::vector<SolidUnionOperand> blockCylinderWall(double wallX = 2.5) {
    const testing::PlanarSolid cylinder = testing::makeCylinderSolid(60, 1, 4);
    return {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
            testing::freeformOperand(cylinder.brep, cylinder.body, 2, testing::translation(2, 2, -1)),
            testing::blockOperand(3, wallX, -1, 1, 6, 5, 5)};
}

// The cuts' ranges, faces and end junctions, enough to tell a changed list.
struct NodingCutShape {
    std::size_t faceA, faceB;
    double start, end;
    std::size_t startJunction, endJunction;
    friend bool operator==(const NodingCutShape&, const NodingCutShape&) = default;
};

std::vector<NodingCutShape> cutShapes(const Engine& engine) {
    std::vector<NodingCutShape> shapes;
    for (const NativeCut& cut : engine.cuts)
        shapes.push_back(
            {cut.faceA, cut.faceB, cut.start, cut.end, cut.startEndpoint.junction, cut.endEndpoint.junction});
    return shapes;
}

void expectNodedWhereTopCylinderAndWallMeet(double wallX) {
    auto engine = testing::pairStagedEngine(blockCylinderWall(wallX));
    const std::vector<NativeCut> before = engine->cuts;
    const std::size_t junctionsBefore = engine->junctions.size();
    freeform_detail::builtInFreeformPasses().nodeMultipleOperandCuts(*engine);

    // The block's top z = 2, the cylinder (x - 2)^2 + (y - 2)^2 = 1 and the
    // wall x = w meet at (w, 2 -+ sqrt(1 - (w - 2)^2), 2) and nowhere else;
    // every other meeting of three faces has two faces of one operand.
    const double h = std::sqrt(1 - (wallX - 2) * (wallX - 2));
    const Point3 exact[2] = {{wallX, 2 - h, 2}, {wallX, 2 + h, 2}};
    ASSERT_EQ(engine->junctions.size(), junctionsBefore + 2);
    std::map<std::size_t, int> junctionOf;
    for (int k = 0; k < 2; ++k) {
        const Engine::Junction& junction = engine->junctions[junctionsBefore + k];
        EXPECT_EQ(junction.parent, junctionsBefore + k);
        EXPECT_FALSE(junction.anchored);
        EXPECT_FALSE(junction.vertex.isValid());
        const int nearest = (junction.position - exact[0]).length() < (junction.position - exact[1]).length() ? 0 : 1;
        EXPECT_LE((junction.position - exact[nearest]).length(), testing::linearTolerance / 32);
        junctionOf[junctionsBefore + k] = nearest;
    }
    ASSERT_EQ(junctionOf.size(), 2u);
    EXPECT_NE(junctionOf.begin()->second, std::next(junctionOf.begin())->second);

    // Every cut comes back as consecutive pieces in parameter order, each
    // split at a new junction on the curve, with the cut's own ends kept.
    std::size_t next = 0;
    std::size_t splits = 0;
    std::map<std::size_t, std::set<std::pair<std::size_t, std::size_t>>> pairsThrough;
    for (const NativeCut& original : before) {
        ASSERT_LT(next, engine->cuts.size());
        EXPECT_EQ(engine->cuts[next].start, original.start);
        EXPECT_EQ(engine->cuts[next].startEndpoint.junction, original.startEndpoint.junction);
        for (;; ++next, ++splits) {
            const NativeCut& piece = engine->cuts[next];
            EXPECT_EQ(piece.faceA, original.faceA);
            EXPECT_EQ(piece.faceB, original.faceB);
            EXPECT_LT(piece.start, piece.end);
            if (piece.end == original.end) break;
            ASSERT_LT(next + 1, engine->cuts.size());
            const NativeCut& following = engine->cuts[next + 1];
            EXPECT_EQ(following.start, piece.end);
            const freeform_detail::Endpoint& split = piece.endEndpoint;
            EXPECT_EQ(following.startEndpoint.junction, split.junction);
            ASSERT_TRUE(junctionOf.contains(split.junction));
            EXPECT_FALSE(split.trimOccurrence[0] || split.trimOccurrence[1]);
            // The split lies at the junction on the curve and in both faces.
            const Point3 at = engine->junctions[split.junction].position;
            EXPECT_LE((piece.curve.evaluate(piece.end).point - at).length(), testing::linearTolerance);
            const std::size_t sides[2] = {piece.faceA, piece.faceB};
            for (int side = 0; side < 2; ++side) {
                const Point3 onFace =
                    geometry::surfacePointAt(*engine->faceSurface(sides[side]), split.uv[side].u, split.uv[side].v);
                EXPECT_LE((onFace - at).length(), testing::linearTolerance / 32);
            }
            pairsThrough[split.junction].insert({piece.faceA, piece.faceB});
        }
        EXPECT_EQ(engine->cuts[next].endEndpoint.junction, original.endEndpoint.junction);
        ++next;
    }
    EXPECT_EQ(next, engine->cuts.size());
    // Each point is found by three cut pairs and splits each of its three
    // cuts (top/cylinder, top/wall, cylinder/wall) once.
    EXPECT_EQ(splits, 6u);
    for (const auto& [junction, pairs] : pairsThrough) EXPECT_EQ(pairs.size(), 3u) << "junction " << junction;
}

TEST(FreeformNoding, CutsThroughAPointOfThreeOperandsAreSplitThereAtOneJunction) {
    const GeometryRevisionScope scope(24);
    // The root search must reach deep boxes at 2.4 and 2.8.
    for (const double wallX : {2.5, 2.4, 2.8}) {
        SCOPED_TRACE(wallX);
        expectNodedWhereTopCylinderAndWallMeet(wallX);
    }
}

TEST(FreeformNoding, TwoUprightCylindersThroughABlockAreNodedOnItsTopAndFloor) {
    const GeometryRevisionScope scope(24);
    const testing::PlanarSolid wide = testing::makeCylinderSolid(60, 1, 4);
    const testing::PlanarSolid narrow = testing::makeCylinderSolid(70, 0.7, 6);
    auto engine = testing::pairStagedEngine(
        {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
         testing::freeformOperand(wide.brep, wide.body, 2, testing::translation(2, 2, -1)),
         testing::freeformOperand(narrow.brep, narrow.body, 3, testing::translation(2.33, 2.3, -1.5))});
    const std::size_t junctions = engine->junctions.size();
    engine->nodeMultipleOperandCuts();

    // The circles of radius 1 about (2, 2) and 0.7 about (2.33, 2.3) cross
    // where the radical line meets the first: the two lines where the
    // cylinders cross pierce the floor z = 0 and the top z = 2.
    const double dx = 0.33, dy = 0.3, d2 = dx * dx + dy * dy;
    const double along = (1 - 0.49 + d2) / (2 * std::sqrt(d2));
    const double across = std::sqrt(1 - along * along);
    const double ex = dx / std::sqrt(d2), ey = dy / std::sqrt(d2);
    std::vector<Point3> exact;
    for (const double z : {0.0, 2.0})
        for (const double s : {-1.0, 1.0})
            exact.push_back({2 + along * ex - s * across * ey, 2 + along * ey + s * across * ex, z});
    ASSERT_EQ(engine->junctions.size(), junctions + 4);
    std::set<std::size_t> matched;
    for (std::size_t j = junctions; j < engine->junctions.size(); ++j) {
        for (std::size_t k = 0; k < exact.size(); ++k)
            if ((engine->junctions[j].position - exact[k]).length() <= testing::linearTolerance / 32) matched.insert(k);
    }
    EXPECT_EQ(matched.size(), 4u);
}

TEST(FreeformNoding, ACutWithoutACertifiedChartIsNeverSplit) {
    const GeometryRevisionScope scope(24);
    auto engine = testing::pairStagedEngine(blockCylinderWall());
    // The circle where the cylinder leaves the block's top is one cut from
    // the seam round to the seam, through both points.
    std::size_t circle = engine->cuts.size();
    for (std::size_t c = 0; c < engine->cuts.size(); ++c) {
        const NativeCut& cut = engine->cuts[c];
        if (engine->findJunction(cut.startEndpoint.junction) == engine->findJunction(cut.endEndpoint.junction) &&
            std::fabs(cut.curve.evaluate(cut.start).point.z() - 2) < 1e-9)
            circle = c;
    }
    ASSERT_LT(circle, engine->cuts.size());
    engine->cuts[circle].chart.certified = false;
    const std::size_t count = engine->cuts.size();
    const std::size_t junctions = engine->junctions.size();
    const NativeCut kept = engine->cuts[circle];
    engine->nodeMultipleOperandCuts();
    // The two other cuts through each point still find it.
    EXPECT_EQ(engine->junctions.size(), junctions + 2);
    ASSERT_EQ(engine->cuts.size(), count + 4);
    const NativeCut& after = engine->cuts[circle];
    EXPECT_EQ(after.start, kept.start);
    EXPECT_EQ(after.end, kept.end);
    EXPECT_EQ(after.endEndpoint.junction, kept.endEndpoint.junction);
}

TEST(FreeformNoding, CutsThatMeetNoThirdOperandComeBackUnchanged) {
    const GeometryRevisionScope scope(24);
    const testing::PlanarSolid cylinder = testing::makeCylinderSolid(60, 1, 4);
    const SolidUnionOperand block = testing::blockOperand(1, 0, 0, 0, 4, 4, 2);
    const SolidUnionOperand upright =
        testing::freeformOperand(cylinder.brep, cylinder.body, 2, testing::translation(2, 2, -1));
    struct Case {
        const char* name;
        std::vector<SolidUnionOperand> operands;
        // With two operands nothing is even looked at.
        bool workCharged;
    };
    const Case cases[] = {
        {"block and cylinder", {block, upright}, false},
        {"a third block far away", {block, upright, testing::blockOperand(3, 10, 10, 10, 11, 11, 11)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = testing::pairStagedEngine(c.operands);
        ASSERT_FALSE(engine->cuts.empty());
        const std::vector<NodingCutShape> before = cutShapes(*engine);
        const std::size_t junctions = engine->junctions.size();
        const std::uint64_t work = engine->workUsed.load();
        engine->nodeMultipleOperandCuts();
        EXPECT_EQ(cutShapes(*engine), before);
        EXPECT_EQ(engine->junctions.size(), junctions);
        EXPECT_EQ(engine->workUsed.load() > work, c.workCharged);
    }
}

TEST(FreeformNoding, AFailureLeavesTheCutListAsItWas) {
    const GeometryRevisionScope scope(24);
    const auto measured = testing::pairStagedEngine(blockCylinderWall());
    const std::size_t cutCount = measured->cuts.size();
    const std::uint64_t runWork = measured->workUsed.load();

    bool cancelNow = false;
    SolidUnionLimits atCutCount;
    atCutCount.maxCells = cutCount;
    SolidUnionLimits tightWork;
    tightWork.maxWork = runWork + 10;
    struct Case {
        const char* name;
        SolidUnionLimits limits;
        bool cancel;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"pieces over the item limit", atCutCount, false, "union_budget", "Noded native cut budget exceeded"},
        {"work spent while charts are checked", tightWork, false, "union_budget",
         "Freeform Boolean work budget exceeded"},
        {"cancelled", {}, true, "union_cancelled", "Freeform Boolean cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cancelNow = false;
        auto engine = testing::pairStagedEngine(blockCylinderWall(), c.limits, [&cancelNow] { return cancelNow; });
        ASSERT_EQ(engine->cuts.size(), cutCount);
        const std::vector<NodingCutShape> before = cutShapes(*engine);
        cancelNow = c.cancel;
        try {
            engine->nodeMultipleOperandCuts();
            ADD_FAILURE() << "the noding went through";
        } catch (const freeform_detail::Failure& failure) {
            EXPECT_EQ(failure.code, c.code);
            EXPECT_STREQ(failure.what(), c.message);
        }
        EXPECT_EQ(cutShapes(*engine), before);
    }
}

// The root search charges the engine's budget through its stop check, so it
// can run out at any unit of the search, inside a root cover too: wherever
// it does, the failure names the budget, not the cover.
TEST(FreeformNoding, ABudgetSpentInsideTheRootSearchIsReportedAsTheBudget) {
    const GeometryRevisionScope scope(24);
    auto engine = testing::pairStagedEngine(blockCylinderWall());
    const std::uint64_t runWork = engine->workUsed.load();
    const std::vector<NodingCutShape> before = cutShapes(*engine);
    // The first root covers start a few dozen units past the chart checks.
    for (std::uint64_t extra = 1; extra <= before.size() + 200; ++extra) {
        engine->workUsed = runWork;
        engine->budgetExceeded = false;
        engine->workLimit = runWork + extra;
        try {
            engine->nodeMultipleOperandCuts();
            ADD_FAILURE() << "went through with " << extra << " units";
            return;
        } catch (const freeform_detail::Failure& failure) {
            ASSERT_EQ(failure.code, "union_budget") << extra << " units: " << failure.what();
            ASSERT_STREQ(failure.what(), "Freeform Boolean work budget exceeded") << extra << " units";
        }
        ASSERT_EQ(cutShapes(*engine), before);
    }
}

}  // namespace
}  // namespace morvi::topology
