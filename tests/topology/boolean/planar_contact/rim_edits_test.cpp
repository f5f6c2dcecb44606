// What the rim engines rest on: matching the holes of two coplanar faces,
// proving chains of edges to be one segment or one arc, splicing a chain
// into a wall loop, and the separation of tool boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/boolean/planar_contact/contact_test_support.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "topology/boolean/planar_contact/hole_matching.h"
#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/boolean/planar_contact/rim_chain_splicing.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology::planar_contact_detail {
namespace {

using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;
using namespace topology::testing;

// Line and arc edges between points, built without validation.
class LooseEdges {
public:
    LooseEdges() : builder_(3, {}, standardBrepLimits()) {}

    VertexId vertex(const Point3& p) { return builder_.addVertex(p); }
    EdgeId line(VertexId a, VertexId b) {
        const Point3& pa = builder_.brep().findVertex(a)->position;
        const Vector3 span = builder_.brep().findVertex(b)->position - pa;
        return builder_.addEdge(builder_.addLine(pa, Direction3(span), {0.0, span.length()}), a, b);
    }
    // An arc of the circle of radius 2 about the z axis.
    EdgeId arc(VertexId a, VertexId b, double from, double to) {
        const geometry::AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
        return builder_.addEdge(builder_.addCircle(frame, 2.0, {from, to}), a, b);
    }
    EdgeId spline(VertexId a, VertexId b, std::vector<Point3> controlPoints) {
        return builder_.addEdge(builder_.addBSplineCurve(2, std::move(controlPoints), {0.0, 1.0}, {3, 3}, false, false),
                                a, b);
    }
    EdgeUseId use(EdgeId edge, bool orientation = true) { return builder_.addEdgeUse(edge, orientation); }
    LoopId loop(std::vector<EdgeUseId> uses) { return builder_.addLoop(std::move(uses)); }
    std::shared_ptr<const Brep> brep() { return makeBrep(builder_.brep().storage); }

private:
    BrepBuilder builder_;
};

Point3 onCircle(double angle) { return Point3(2 * std::cos(angle), 2 * std::sin(angle), 0); }

TEST(HoleMatching, ArcsAndSegmentsCoincidePieceByPiece) {
    LooseEdges e;
    const VertexId v0 = e.vertex(onCircle(0));
    const VertexId v45 = e.vertex(onCircle(std::numbers::pi / 4));
    const VertexId v90 = e.vertex(onCircle(std::numbers::pi / 2));
    const VertexId v95 = e.vertex(onCircle(95 * std::numbers::pi / 180));
    const EdgeId quarter = e.arc(v0, v90, 0, std::numbers::pi / 2);
    const EdgeId firstHalf = e.arc(v0, v45, 0, std::numbers::pi / 4);
    const EdgeId secondHalf = e.arc(v45, v90, std::numbers::pi / 4, std::numbers::pi / 2);
    const EdgeId tooLong = e.arc(v45, v95, std::numbers::pi / 4, 95 * std::numbers::pi / 180);
    const VertexId p0 = e.vertex(Point3(0, 0, 1));
    const VertexId p2 = e.vertex(Point3(2, 0, 1));
    const VertexId p4 = e.vertex(Point3(4, 0, 1));
    const EdgeId whole = e.line(p0, p4);
    const EdgeId straightSpline = e.spline(p0, p2, {Point3(0, 0, 1), Point3(1, 0, 1), Point3(2, 0, 1)});
    const EdgeId bentSpline = e.spline(p0, p2, {Point3(0, 0, 1), Point3(1, 2e-5, 1), Point3(2, 0, 1)});
    const EdgeId rest = e.line(p2, p4);
    const auto brep = e.brep();
    UnitScaleBounds bounds;
    EXPECT_TRUE(chainsCoincide(bounds, *brep, {quarter}, {firstHalf, secondHalf}, 1e-5));
    EXPECT_TRUE(chainsCoincide(bounds, *brep, {firstHalf, secondHalf}, {quarter}, 1e-5));
    EXPECT_FALSE(chainsCoincide(bounds, *brep, {quarter}, {firstHalf, tooLong}, 1e-5));
    EXPECT_FALSE(chainsCoincide(bounds, *brep, {quarter}, {firstHalf}, 1e-5));
    EXPECT_TRUE(chainsCoincide(bounds, *brep, {whole}, {straightSpline, rest}, 1e-5));
    EXPECT_FALSE(chainsCoincide(bounds, *brep, {whole}, {bentSpline, rest}, 1e-5));
    EXPECT_FALSE(chainsCoincide(bounds, *brep, {firstHalf, rest}, {quarter, whole}, 1e-5));
}

TEST(HoleMatching, HolesMatchChainByChainWhereOneSideSplitsAnEdge) {
    const Outline plate = rectangleOutline(0, 0, 10, 10);
    const Outline splitSquare{{{4, 4}, {5, 4}, {6, 4}, {6, 6}, {4, 6}}, {0, 0}, 0.0};
    const PlacedForContact squares = placeForContact(
        {operandOf(makeExtrusion(31, plate, 0, 2, {splitSquare}), 1),
         operandOf(makeExtrusion(32, rectangleOutline(3, 3, 7, 7), 2, 4, {rectangleOutline(4, 4, 6, 6)}), 2)});
    std::set<FaceBoundId> matched;
    const std::optional<std::vector<HoleMatch>> holes = pairInnerBounds(
        *squares.bounds, *squares.brep, squares.horizontal(1, 2, false), squares.horizontal(0, 2, true), {}, matched);
    ASSERT_TRUE(holes);
    ASSERT_EQ(holes->size(), 1u);
    const HoleMatch& match = holes->front();
    EXPECT_EQ(match.segments.size(), 4u);
    std::size_t toolUses = 0;
    std::size_t targetUses = 0;
    for (const RimSegment& segment : match.segments) {
        toolUses += segment.toolSide.size();
        targetUses += segment.targetSide.size();
    }
    EXPECT_EQ(toolUses, 4u);
    EXPECT_EQ(targetUses, 5u);
    EXPECT_EQ(match.vertexMap.size(), 4u);
    EXPECT_EQ(matched, std::set<FaceBoundId>{match.targetBound});
    // A hole already matched is not offered again.
    std::set<FaceBoundId> again;
    EXPECT_FALSE(pairInnerBounds(*squares.bounds, *squares.brep, squares.horizontal(1, 2, false),
                                 squares.horizontal(0, 2, true), matched, again));

    // Round holes match when their seam vertices coincide.
    for (const double turn : {0.0, 0.5}) {
        SCOPED_TRACE(turn);
        const geometry::Transform3 turned = translation(5, 5, 0) * rotationZ(turn) * translation(-5, -5, 0);
        const PlacedForContact round = placeForContact(
            {operandOf(makeExtrusion(33, plate, 0, 2, {circleOutline(5, 5, 1)}), 1),
             operandOf(makeExtrusion(34, circleOutline(5, 5, 2), 2, 4, {circleOutline(5, 5, 1)}), 2, turned)});
        std::set<FaceBoundId> found;
        const auto roundHoles = pairInnerBounds(*round.bounds, *round.brep, round.horizontal(1, 2, false),
                                                round.horizontal(0, 2, true), {}, found);
        EXPECT_EQ(roundHoles.has_value(), turn == 0.0);
        if (roundHoles) {
            EXPECT_EQ(roundHoles->front().segments.size(), 1u);
        }
    }
    // A face without holes (a wall) matches trivially.
    const Shell& tubeShell = firstShellOf(*squares.brep, 1);
    const auto wallId = std::find_if(tubeShell.faces.begin(), tubeShell.faces.end(),
                                     [&](const FaceId& id) { return faceOf(*squares.brep, id).bounds.size() == 1; });
    ASSERT_NE(wallId, tubeShell.faces.end());
    const Face& wall = faceOf(*squares.brep, *wallId);
    std::set<FaceBoundId> none;
    const auto noHoles =
        pairInnerBounds(*squares.bounds, *squares.brep, wall, squares.horizontal(0, 2, true), {}, none);
    ASSERT_TRUE(noHoles);
    EXPECT_TRUE(noHoles->empty());
}

// A pentagon loop a b w1 w2 c through P0..P4, and chain edges to splice in.
struct SpliceFixture {
    std::shared_ptr<const Brep> brep;
    std::vector<EdgeUseId> loop;  // a, b, w1, w2, c
    EdgeUseId m1;                 // P2 -> Q
    EdgeUseId m2;                 // P4 -> Q, to be read backwards
    EdgeUseId r1;                 // P4 -> R
    EdgeUseId r2;                 // R -> P1
    EdgeUseId stray;              // far away
};

SpliceFixture spliceFixture() {
    LooseEdges e;
    std::vector<VertexId> p;
    for (const Point3& point : {Point3(0, 0, 0), Point3(4, 0, 0), Point3(5, 3, 0), Point3(2, 5, 0), Point3(-1, 3, 0)})
        p.push_back(e.vertex(point));
    SpliceFixture f;
    for (std::size_t i = 0; i < 5; ++i) f.loop.push_back(e.use(e.line(p[i], p[(i + 1) % 5])));
    std::vector<EdgeUseId> rotated{f.loop[2], f.loop[3], f.loop[4], f.loop[0], f.loop[1]};
    (void)e.loop(f.loop);
    const VertexId q = e.vertex(Point3(3, 3, 0));
    const VertexId r = e.vertex(Point3(1, 1, 0));
    f.m1 = e.use(e.line(p[2], q));
    f.m2 = e.use(e.line(p[4], q));
    f.r1 = e.use(e.line(p[4], r));
    f.r2 = e.use(e.line(r, p[1]));
    const VertexId far0 = e.vertex(Point3(50, 50, 0));
    const VertexId far1 = e.vertex(Point3(51, 50, 0));
    f.stray = e.use(e.line(far0, far1));
    f.brep = e.brep();
    return f;
}

// The loop read from its first use of `start`, as a cycle.
std::vector<EdgeUseId> cycleFrom(std::vector<EdgeUseId> loop, const EdgeUseId& start) {
    std::rotate(loop.begin(), std::find(loop.begin(), loop.end(), start), loop.end());
    return loop;
}

bool orientationOf(const BrepStorage& storage, const EdgeUseId& id) {
    return std::find_if(storage.edgeUses.begin(), storage.edgeUses.end(), [&](const EdgeUse& u) { return u.id == id; })
        ->orientation;
}

TEST(RimChainSplicing, ARunOfWallUsesGivesWayToAThreadedChain) {
    const SpliceFixture f = spliceFixture();
    const auto& [a, b, w1, w2, c] = std::tie(f.loop[0], f.loop[1], f.loop[2], f.loop[3], f.loop[4]);
    // The chain, given scrambled, is threaded from w1's start; m2 runs
    // backwards.
    BrepStorage storage = f.brep->storage;
    spliceRimChain(storage, *f.brep, {w1, w2}, {f.m2, f.m1}, 1e-9, Vector3(0, 0, 0));
    EXPECT_EQ(storage.loops.front().edgeUses, (std::vector<EdgeUseId>{a, b, f.m1, f.m2, c}));
    EXPECT_TRUE(orientationOf(storage, f.m1));
    EXPECT_FALSE(orientationOf(storage, f.m2));

    // A run that wraps around the end of the list.
    BrepStorage wrapped = f.brep->storage;
    spliceRimChain(wrapped, *f.brep, {c, a}, {f.r2, f.r1}, 1e-9, Vector3(0, 0, 0));
    EXPECT_EQ(cycleFrom(wrapped.loops.front().edgeUses, b), (std::vector<EdgeUseId>{b, w1, w2, f.r1, f.r2}));

    struct Refusal {
        std::vector<EdgeUseId> wall;
        std::vector<EdgeUseId> chain;
        const char* message;
    };
    const Refusal refusals[] = {
        {{w1, c}, {f.m1}, "Rim wall uses are not consecutive"},
        {{f.stray}, {f.m1}, "Rim wall use is missing"},
        {{w1, w2}, {f.m1, f.stray}, "Rim edges do not form one chain"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        BrepStorage copy = f.brep->storage;
        try {
            spliceRimChain(copy, *f.brep, r.wall, r.chain, 1e-9, Vector3(0, 0, 0));
            ADD_FAILURE() << "no refusal";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), r.message);
        }
    }
}

TEST(RimChainSplicing, ToolBoxesMustBeApartByMoreThanTheContactTolerance) {
    const double gap = std::ldexp(1.0, -16);
    for (const auto& [apart, separated] : {std::pair{gap, false}, std::pair{2 * gap, true}}) {
        SCOPED_TRACE(apart);
        PlacedForContact placed = placeForContact({operandOf(makeBlock(41, 0, 0, -5, 1, 1, -4), 1),
                                                   operandOf(makeBlock(42, 0, 0, 0, 1, 1, 1), 2),
                                                   operandOf(makeBlock(43, 1 + apart, 0, 0, 2, 1, 1), 3)});
        placed.bounds->contactTolerance = gap;
        EXPECT_EQ(toolBoxesSeparated(*placed.bounds, *placed.brep, {1, 2}), separated);
        EXPECT_TRUE(toolBoxesSeparated(*placed.bounds, *placed.brep, {1}));
    }
}

TEST(RimEngines, ASplitRimSideIsSewnInAUnionButLeftByThePocket) {
    const Outline plate = rectangleOutline(0, 0, 10, 10);
    const Outline splitSquare{{{4, 4}, {5, 4}, {6, 4}, {6, 6}, {4, 6}}, {0, 0}, 0.0};
    const std::vector<SolidUnionOperand> tube{
        operandOf(makeExtrusion(51, plate, 0, 2, {splitSquare}), 1),
        operandOf(makeExtrusion(52, rectangleOutline(3, 3, 7, 7), 2, 4, {rectangleOutline(4, 4, 6, 6)}), 2)};
    const SolidUnionResult joined = planarContactUnion(tube, 77, {}, {}, {}, true);
    ASSERT_NE(joined.brep, nullptr) << joined.message;
    EXPECT_NEAR(verticalPrismaticVolume(*joined.brep), 200 - 8 + 24, 1e-9);
    EXPECT_EQ(joined.brep->storage.faces.size(), 20u);

    const std::vector<SolidUnionOperand> ring{
        operandOf(makeExtrusion(53, plate, 0, 5, {splitSquare}), 1),
        operandOf(makeExtrusion(54, rectangleOutline(3, 3, 7, 7), 3, 5, {rectangleOutline(4, 4, 6, 6)}), 2)};
    EXPECT_EQ(planarContactPocket(ring, 77, {}, {}, {}).code, "union_contact_unresolved");
}

}  // namespace
}  // namespace morvi::topology::planar_contact_detail
