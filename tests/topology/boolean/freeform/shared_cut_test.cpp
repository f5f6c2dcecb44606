// The shared-cut step of the freeform engine, through the engine's face-pair
// pass on prepared real solids: the cuts of two overlapping blocks are the
// exact section hexagon between its corners, a cylinder through a block is
// cut along two exact circles from its seam. The junction union's rules and
// the splitting of cuts at vertices are checked on prepared blocks with pair
// records made to put a vertex exactly where each rule applies.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/planar_surface.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/boolean/freeform/shared_cut_records.h"
#include "topology/brep/brep_entities.h"
#include "topology/brep/face_edge_uses.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using freeform_detail::NativeCut;
using geometry::Point3;
using testing::linearTolerance;

// Prepares the operands, runs the contact stages and the engine's face-pair
// pass, whose shared-cut step fills the cut list.
std::unique_ptr<Engine> cutEngine(const std::vector<SolidUnionOperand>& operands, SolidUnionLimits limits = {}) {
    auto engine = testing::makeEngine(limits);
    engine->prepare(operands);
    testing::runFreeformContactStages(*engine);
    freeform_detail::builtInFreeformPasses().run(*engine);
    return engine;
}

std::vector<SolidUnionOperand> overlappingBlocks() {
    return {testing::blockOperand(1, 0, 0, 0, 2, 2, 2), testing::blockOperand(2, 1, 1, 1, 3, 3, 3)};
}

// How many cut ends each junction root holds.
std::map<std::size_t, int> cutEndsPerRoot(const Engine& engine) {
    std::map<std::size_t, int> ends;
    for (const NativeCut& cut : engine.cuts) {
        ++ends[engine.findJunction(cut.startEndpoint.junction)];
        ++ends[engine.findJunction(cut.endEndpoint.junction)];
    }
    return ends;
}

double polylineLength(const NativeCut& cut, int steps) {
    double length = 0.0;
    Point3 previous = cut.curve.evaluate(cut.start).point;
    for (int k = 1; k <= steps; ++k) {
        const Point3 p = cut.curve.evaluate(cut.start + (cut.end - cut.start) * k / steps).point;
        length += (p - previous).length();
        previous = p;
    }
    return length;
}

bool near(const Point3& a, const Point3& b, double within) { return (a - b).length() <= within; }

TEST(FreeformSharedCuts, OverlappingBlocksAreCutAlongTheSectionHexagonBetweenItsCorners) {
    const GeometryRevisionScope scope(24);
    auto engine = cutEngine(overlappingBlocks());
    ASSERT_FALSE(engine->cuts.empty());

    // The boundaries of [0,2]^3 and [1,3]^3 meet in six unit segments, one
    // per pair of a face x|y|z = 2 of the first and x|y|z = 1 of the second,
    // joined at the six corners where an edge of one block pierces a face of
    // the other.
    const std::vector<Point3> corners{{2, 1, 1}, {1, 2, 1}, {1, 1, 2}, {2, 2, 1}, {2, 1, 2}, {1, 2, 2}};
    std::map<std::pair<std::size_t, std::size_t>, double> lengthPerPair;
    for (const NativeCut& cut : engine->cuts) {
        EXPECT_FALSE(cut.collapsed);
        lengthPerPair[{cut.faceA, cut.faceB}] += polylineLength(cut, 16);
        for (int k = 0; k <= 16; ++k) {
            // Every point has one coordinate 2 and another 1, the third in [1, 2].
            const Point3 p = cut.curve.evaluate(cut.start + (cut.end - cut.start) * k / 16).point;
            const double c[3] = {p.x(), p.y(), p.z()};
            int twos = 0, ones = 0;
            for (double v : c) {
                twos += std::fabs(v - 2) <= 1e-9;
                ones += std::fabs(v - 1) <= 1e-9;
                EXPECT_GE(v, 1 - 1e-9);
                EXPECT_LE(v, 2 + 1e-9);
            }
            EXPECT_GE(twos, 1);
            EXPECT_GE(ones, 1);
        }
    }
    EXPECT_EQ(lengthPerPair.size(), 6u);
    for (const auto& [pair, length] : lengthPerPair) EXPECT_NEAR(length, 1.0, 1e-9);

    // Each corner is one anchored junction holding the ends of the two
    // segments that meet there; any other junction joins two pieces of one
    // segment and carries no vertex.
    const std::map<std::size_t, int> ends = cutEndsPerRoot(*engine);
    std::set<std::size_t> cornerRoots;
    for (const auto& [root, count] : ends) {
        EXPECT_EQ(count, 2) << "junction " << root;
        const Point3 at = engine->junctions[root].position;
        EXPECT_FALSE(engine->junctions[root].vertex.isValid());
        for (const Point3& corner : corners) {
            if (!near(at, corner, 1e-12)) continue;
            cornerRoots.insert(root);
            EXPECT_TRUE(engine->junctions[root].anchored);
        }
    }
    EXPECT_EQ(cornerRoots.size(), corners.size());

    // The six piercing edges each carry their corner as a split event.
    std::set<std::size_t> splitRoots;
    for (const auto& [edge, events] : engine->edgeSplitJunctions)
        for (const Engine::EdgeEvent& event : events) splitRoots.insert(engine->findJunction(event.junction));
    EXPECT_EQ(splitRoots, cornerRoots);
}

// A round solid about the vertical line through (2, 2) whose seam lies in the
// plane y = 2 on the side x > 2, cut by the floor z = 0 and the top z = 2 of
// the block [0, 4]^2 x [0, 2] in circles of `sectionRadius`.
struct RoundThroughBlock {
    const char* name;
    testing::PlanarSolid solid;
    geometry::Transform3 placement;
    double sectionRadius;
};

TEST(FreeformSharedCuts, ARoundSolidThroughABlockIsCutOnceAroundEachCircleFromItsSeam) {
    const GeometryRevisionScope scope(24);
    const RoundThroughBlock cases[] = {
        {"cylinder of radius 1, z from -1 to 3", testing::makeCylinderSolid(60, 1, 4), testing::translation(2, 2, -1),
         1.0},
        {"sphere of radius 1.2 about (2, 2, 1)", testing::makeSphereSolid(60, 1.2), testing::translation(2, 2, 1),
         std::sqrt(1.2 * 1.2 - 1.0)},
    };
    for (const RoundThroughBlock& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = cutEngine({testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
                                 testing::freeformOperand(c.solid.brep, c.solid.body, 2, c.placement)});
        // One cut per circle, from the seam round to the seam: both ends on
        // the junction where the seam pierces the block's face.
        ASSERT_EQ(engine->cuts.size(), 2u);
        std::set<double> levels;
        for (const NativeCut& cut : engine->cuts) {
            const Point3 seam = testing::contactRootPosition(*engine, cut.startEndpoint.junction);
            const double z = std::round(seam.z());
            levels.insert(z);
            EXPECT_TRUE(near(seam, Point3{2 + c.sectionRadius, 2, z}, 1e-12));
            EXPECT_EQ(engine->findJunction(cut.startEndpoint.junction), engine->findJunction(cut.endEndpoint.junction));
            for (int k = 0; k <= 64; ++k) {
                const Point3 p = cut.curve.evaluate(cut.start + (cut.end - cut.start) * k / 64).point;
                EXPECT_NEAR(std::hypot(p.x() - 2, p.y() - 2), c.sectionRadius, linearTolerance);
                EXPECT_NEAR(p.z(), z, 1e-12);
            }
            EXPECT_NEAR(polylineLength(cut, 4096), 2 * std::numbers::pi * c.sectionRadius, 1e-5);
        }
        EXPECT_EQ(levels, (std::set<double>{0.0, 2.0}));
    }
}

// Closed sections that cross a round face's seam, with the seam turned
// every way: the pair computation hands each over as open pieces ending on
// the seam, and the cut network must close them again, every cut end
// meeting exactly one other at a junction (a seam end left alone would be
// a loose end of the face arrangement). The seam ends meet through the seam
// edge's certified event: each seam crossing is a split event of that edge.
TEST(FreeformSharedCuts, SectionsCutOpenByASeamCloseAgainAtTheSeamEdgesEvent) {
    const GeometryRevisionScope scope(24);
    struct SeamCase {
        std::string name;
        std::vector<SolidUnionOperand> operands;
        bool seamInCut = true;
    };
    std::vector<SeamCase> cases;
    for (const double seam : {0.0, std::numbers::pi / 2, std::numbers::pi, 1.5 * std::numbers::pi, 0.3})
        cases.push_back({"upright cylinder through the block, seam at " + std::to_string(seam),
                         {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
                          testing::operandOf(testing::makeCylinderSolid(60, 1, 4), 2,
                                             testing::translation(2, 2, -1) * testing::rotationZ(seam))}});
    // Lying along y with its top out of the block: seams to the side and
    // below cross the cut, the seam on top stays outside it.
    for (const double seam : {0.0, std::numbers::pi / 2, 1.5 * std::numbers::pi})
        cases.push_back({"lying cylinder half out of the block, seam at " + std::to_string(seam),
                         {testing::blockOperand(1, 0, 0, 0, 4, 4, 2.5),
                          testing::operandOf(testing::makeCylinderSolid(60, 1, 6), 2,
                                             testing::translation(2, -1, 2) *
                                                 testing::rotationX(-std::numbers::pi / 2) * testing::rotationZ(seam))},
                         seam != 1.5 * std::numbers::pi});
    cases.push_back({"tilted sphere through the block",
                     {testing::blockOperand(1, 0, 0, 0, 4, 4, 2),
                      testing::operandOf(testing::makeSphereSolid(60, 1.2), 2,
                                         testing::translation(2, 2, 1) * testing::rotationX(0.5))}});
    cases.push_back({"crossing cylinders",
                     {testing::operandOf(testing::makeCylinderSolid(60, 1, 6), 1, testing::translation(0, 0, -3)),
                      testing::operandOf(testing::makeCylinderSolid(80, 0.7, 6), 2,
                                         testing::translation(-3, 0, 0) * testing::rotationZ(std::numbers::pi / 2) *
                                             testing::rotationX(std::numbers::pi / 2))}});
    cases.push_back({"torus cut by the plane x = 1",
                     {testing::blockOperand(1, 1, -8, -2, 8, 8, 0.5),
                      testing::operandOf(testing::makeTorusSolid(60, 3, 1), 2, testing::rotationZ(0.2))}});
    for (const SeamCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Engine> engine;
        try {
            engine = cutEngine(c.operands);
        } catch (const Failure& failure) {
            FAIL() << failure.code << ": " << failure.what();
        }
        ASSERT_FALSE(engine->cuts.empty());
        for (const auto& [root, count] : cutEndsPerRoot(*engine)) EXPECT_EQ(count, 2) << "junction " << root;
        // The seams of the round operand's faces: edges one face uses twice.
        std::set<EdgeId> seams;
        for (const Face& face : engine->brep->storage.faces) {
            std::map<EdgeId, int> uses;
            for (const EdgeUse* use : faceEdgeUses(*engine->brep, face))
                if (++uses[use->edge] == 2) seams.insert(use->edge);
        }
        std::size_t seamEvents = 0;
        for (const auto& [edge, events] : engine->edgeSplitJunctions) {
            if (seams.count(edge) == 0) continue;
            for (const Engine::EdgeEvent& event : events) {
                ++seamEvents;
                EXPECT_EQ(cutEndsPerRoot(*engine).count(engine->findJunction(event.junction)), 1u);
            }
        }
        EXPECT_EQ(seamEvents > 0, c.seamInCut);
    }
}

TEST(FreeformSharedCuts, TheCutListStopsAtItsLimit) {
    const GeometryRevisionScope scope(24);
    const std::size_t needed = cutEngine(overlappingBlocks())->cuts.size();
    SolidUnionLimits limits;
    limits.maxCells = needed;
    EXPECT_EQ(cutEngine(overlappingBlocks(), limits)->cuts.size(), needed);
    limits.maxCells = needed - 1;
    try {
        (void)cutEngine(overlappingBlocks(), limits);
        ADD_FAILURE() << "one cut over the limit was accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "union_budget");
        EXPECT_NE(std::string(failure.what()).find("Native shared-cut budget exceeded"), std::string::npos);
    }
}

// The index of the face of the prepared blocks lying in the plane where
// coordinate `axis` (0 x, 1 y, 2 z) equals `level`.
std::size_t planeFace(const Engine& engine, int axis, double level) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        const geometry::PlanarSurface* plane = engine.facePlane(i);
        if (plane == nullptr) continue;
        const geometry::Vector3 n = plane->placement().axis().vector();
        const double c[3] = {n.x(), n.y(), n.z()};
        const Point3& o = plane->placement().origin();
        const double p[3] = {o.x(), o.y(), o.z()};
        if (std::fabs(std::fabs(c[axis]) - 1) <= 1e-12 && p[axis] == level) return i;
    }
    throw std::logic_error("no such face");
}

// A pair record of faces a and b with one straight piece from `from` to `to`
// (curve parameter 0 to 1) whose ends lie inside both faces.
freeform_detail::PairIntersection straightPair(std::size_t a, std::size_t b, const Point3& from, const Point3& to) {
    const geometry::BSplineCurve line(CurveId(900, 1), 1, {from, to}, {0.0, 1.0}, {2, 2}, false, false);
    const geometry::ParameterBSplineCurve flat(1, {{0.0, 0.0}, {1.0, 0.0}}, {0.0, 1.0}, {2, 2}, false, false);
    geometry::IntersectionPathSegment segment{1, 2, {}, {line, flat, flat, 0.0}, true};
    geometry::OrderedIntersectionPath path;
    path.segments.push_back(segment);
    freeform_detail::PairIntersection pair;
    pair.faceA = a;
    pair.faceB = b;
    pair.paths.paths.push_back(path);
    freeform_detail::PairTrimInterval interval;
    interval.end.lower = interval.end.upper = 1.0;
    interval.insideA = interval.insideB = interval.resolvedA = interval.resolvedB = 1;
    pair.intervals.push_back(interval);
    return pair;
}

std::unique_ptr<Engine> stagedBlocks() {
    auto engine = testing::makeEngine();
    engine->prepare(overlappingBlocks());
    testing::runFreeformContactStages(*engine);
    return engine;
}

// A cut along the first block's top edge x = 2, z = 2 from y = 1 to
// y = 2 + offset, its stretch running along a native edge of the second
// block's face y = 1 so that the first block's face x = 2 splits it at its
// vertices; (2, 2, 2) is that face's vertex nearest the cut's end.
TEST(FreeformSharedCuts, AVertexNearACutEndIsMergedIntoItOrSplitsTheCutNeverFailing) {
    const GeometryRevisionScope scope(24);
    const double t = linearTolerance;
    struct Case {
        const char* name;
        double offset;
        std::size_t cuts;
        bool endOnVertex;
    };
    const Case cases[] = {
        {"vertex within a quarter tolerance of the end: merged", 0.1 * t, 1, true},
        {"vertex half a tolerance before the end: split there", 0.5 * t, 2, false},
        {"vertex 1.5 tolerances before the end: split there", 1.5 * t, 2, false},
        {"vertex half a tolerance past the end: left alone", -0.5 * t, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = stagedBlocks();
        const std::size_t a = planeFace(*engine, 0, 2);
        const std::size_t b = planeFace(*engine, 1, 1);
        freeform_detail::PairIntersection pair = straightPair(a, b, {2, 1, 2}, {2, 2 + c.offset, 2});
        pair.intervals[0].resolvingEdge = freeform_detail::IntervalEdge{engine->faces[b].trims.sources.front().edge, b};
        ASSERT_NO_THROW(engine->addSharedCuts(pair));
        ASSERT_EQ(engine->cuts.size(), c.cuts);

        std::optional<std::size_t> vertexRoot;
        for (const auto& [vertex, junction] : engine->vertexJunctions)
            if (near(engine->junctions[junction].position, {2, 2, 2}, 0.0)) vertexRoot = engine->findJunction(junction);
        const NativeCut& first = engine->cuts.front();
        const NativeCut& last = engine->cuts.back();
        EXPECT_TRUE(near(testing::contactRootPosition(*engine, first.startEndpoint.junction), {2, 1, 2}, 1e-15));
        EXPECT_EQ(vertexRoot && engine->findJunction(last.endEndpoint.junction) == *vertexRoot, c.endOnVertex);
        if (c.cuts == 2) {
            // The two pieces meet at the vertex, exactly where it lies.
            ASSERT_TRUE(vertexRoot);
            EXPECT_EQ(engine->findJunction(first.endEndpoint.junction), *vertexRoot);
            EXPECT_EQ(engine->findJunction(last.startEndpoint.junction), *vertexRoot);
            EXPECT_NEAR(first.curve.evaluate(first.end).point.y(), 2.0, t / 1024);
            EXPECT_EQ(last.end, 1.0);
            EXPECT_TRUE(
                near(testing::contactRootPosition(*engine, last.endEndpoint.junction), {2, 2 + c.offset, 2}, 1e-15));
        }
    }
}

TEST(FreeformSharedCuts, IntervalsOutsideAFaceOrAlongAnEdgeCutOnceMakeNoCutAndPointsCollapse) {
    const GeometryRevisionScope scope(24);
    auto engine = stagedBlocks();
    const std::size_t a = planeFace(*engine, 0, 2);
    const std::size_t b = planeFace(*engine, 1, 1);

    freeform_detail::PairIntersection outside = straightPair(a, b, {2, 1, 1.2}, {2, 1, 1.8});
    outside.intervals[0].insideB = 0;
    engine->addSharedCuts(outside);
    EXPECT_TRUE(engine->cuts.empty());

    // The same native edge stretch handed over by two pairs is cut once.
    freeform_detail::PairIntersection along = straightPair(a, b, {2, 1, 1.2}, {2, 1, 1.8});
    along.intervals[0].borderEdge = freeform_detail::IntervalEdge{engine->faces[a].trims.sources.front().edge, b};
    engine->addSharedCuts(along);
    engine->addSharedCuts(along);
    EXPECT_EQ(engine->cuts.size(), 1u);
    EXPECT_FALSE(engine->cuts.front().collapsed);

    // A cut a fifth of the tolerance long is one point: one junction.
    engine->addSharedCuts(straightPair(a, b, {2, 1, 1.5}, {2, 1, 1.5 + 0.2 * linearTolerance}));
    ASSERT_EQ(engine->cuts.size(), 2u);
    const NativeCut& point = engine->cuts.back();
    EXPECT_TRUE(point.collapsed);
    EXPECT_EQ(engine->findJunction(point.startEndpoint.junction), engine->findJunction(point.endEndpoint.junction));
    // Before revision 16 such a cut keeps its two ends.
    {
        const GeometryRevisionScope older(15);
        engine->addSharedCuts(straightPair(a, b, {2, 1, 1.2}, {2, 1, 1.2 + 0.2 * linearTolerance}));
    }
    ASSERT_EQ(engine->cuts.size(), 3u);
    EXPECT_FALSE(engine->cuts.back().collapsed);
    EXPECT_NE(engine->findJunction(engine->cuts.back().startEndpoint.junction),
              engine->findJunction(engine->cuts.back().endEndpoint.junction));
}

// A point-sized stretch between two trim crossings of faces whose bounds lie
// apart is no cut from revision 18; between faces that do meet it stays, as
// one collapsed junction.
TEST(FreeformSharedCuts, PointSizedStretchesBetweenTrimsOfSeparatedFacesAreNoCuts) {
    struct Case {
        const char* name;
        std::uint32_t revision;
        bool separated;
        std::size_t cuts;
    };
    const Case cases[] = {
        {"separated faces", 24, true, 0},
        {"separated faces before revision 18", 17, true, 1},
        {"faces that meet", 24, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeometryRevisionScope scope(c.revision);
        auto engine = stagedBlocks();
        // The first block's face x = 0 lies a whole unit from the second
        // block; its face x = 2 crosses the second block's face y = 1.
        const std::size_t a = planeFace(*engine, 0, c.separated ? 0 : 2);
        const std::size_t b = planeFace(*engine, 1, 1);
        const double x = c.separated ? 0 : 2;
        freeform_detail::PairIntersection pair = straightPair(a, b, {x, 1, 1.5}, {x, 1, 1.5 + 0.2 * linearTolerance});
        pair.intervals[0].start.trimCrossing = pair.intervals[0].end.trimCrossing = true;
        engine->addSharedCuts(pair);
        ASSERT_EQ(engine->cuts.size(), c.cuts);
        if (c.cuts == 1) {
            EXPECT_TRUE(engine->cuts.front().collapsed);
        }
    }
}

// Ends at a node where paths meet (a key among the pair's shared nodes) are
// placed by their point on a 1e-9 lattice: ends of different pairs on one
// lattice point share one anchored junction, ends on neighbouring points do
// not.
TEST(FreeformSharedCuts, MeetingEndsOfDifferentPairsShareTheirLatticePoint) {
    const GeometryRevisionScope scope(24);
    auto engine = stagedBlocks();
    const std::size_t a = planeFace(*engine, 0, 2);
    const std::size_t b = planeFace(*engine, 1, 1);
    const std::size_t c = planeFace(*engine, 2, 1);
    auto meetingPair = [](freeform_detail::PairIntersection pair, bool atEnd) {
        freeform_detail::Event& event = atEnd ? pair.intervals[0].end : pair.intervals[0].start;
        event.key = 7;
        pair.paths.sharedNodes.push_back(7);
        return pair;
    };
    const Point3 meeting{2, 1.5, 1.5};
    engine->addSharedCuts(meetingPair(straightPair(a, b, {2, 1, 1.5}, meeting), true));
    engine->addSharedCuts(meetingPair(straightPair(a, c, {2, 1.5 + 1e-11, 1.5}, {2, 1.5, 1}), false));
    engine->addSharedCuts(meetingPair(straightPair(a, c, {2, 1.5 + 3e-9, 1.5}, {2, 1.9, 1}), false));
    ASSERT_EQ(engine->cuts.size(), 3u);
    const std::size_t shared = engine->findJunction(engine->cuts[0].endEndpoint.junction);
    EXPECT_EQ(engine->findJunction(engine->cuts[1].startEndpoint.junction), shared);
    EXPECT_NE(engine->findJunction(engine->cuts[2].startEndpoint.junction), shared);
    EXPECT_TRUE(engine->junctions[shared].anchored);
    EXPECT_TRUE(near(engine->junctions[shared].position, meeting, 0.0));
    // The free ends are junctions of their own, not anchored.
    EXPECT_FALSE(engine->junctions[engine->findJunction(engine->cuts[0].startEndpoint.junction)].anchored);
}

TEST(FreeformSharedCuts, MergingJunctionsKeepsVerticesAndAnchorsAndRefusesWhatItCannotJoin) {
    const GeometryRevisionScope scope(24);
    auto engine = stagedBlocks();
    const double t = linearTolerance;
    std::vector<VertexId> corner;
    for (const auto& vertex : engine->brep->storage.vertices)
        if (near(vertex.position, {2, 2, 2}, 0.0) || near(vertex.position, {1, 1, 1}, 0.0)) corner.push_back(vertex.id);
    ASSERT_EQ(corner.size(), 2u);
    const std::size_t vertex = engine->vertexJunction(corner[0]);
    const Point3 at = engine->junctions[vertex].position;
    const Point3 beside{at.x() + 0.2 * t, at.y(), at.z()};

    // A vertex root survives whichever side it is on; an anchored root
    // survives a free one.
    const std::size_t free1 = engine->newJunction(beside, false, VertexId{});
    EXPECT_EQ(engine->mergeJunctions(vertex, free1), vertex);
    const std::size_t free2 = engine->newJunction(beside, false, VertexId{});
    EXPECT_EQ(engine->mergeJunctions(free2, vertex), vertex);
    const std::size_t anchored = engine->newJunction(at, true, VertexId{});
    const std::size_t free3 = engine->newJunction(at, false, VertexId{});
    EXPECT_EQ(engine->mergeJunctions(free3, anchored), anchored);
    EXPECT_EQ(engine->mergeJunctions(anchored, free3), anchored);
    EXPECT_EQ(engine->junctions[vertex].position.x(), at.x());

    struct Refusal {
        const char* name;
        std::size_t other;
        const char* code;
        const char* message;
    };
    const Refusal refusals[] = {
        {"beyond a quarter tolerance", engine->newJunction({at.x() + 0.3 * t, at.y(), at.z()}, true, VertexId{}),
         "union_junction_error", "Certified shared junction exceeds its positional budget"},
        {"another vertex", engine->newJunction(beside, true, corner[1]), "union_junction_identity",
         "Distinct original vertices cannot be merged implicitly"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const std::size_t before = engine->findJunction(r.other);
        try {
            engine->mergeJunctions(vertex, r.other);
            ADD_FAILURE() << "merged";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.code, r.code);
            EXPECT_STREQ(failure.what(), r.message);
        }
        EXPECT_EQ(engine->findJunction(r.other), before);
    }
}

}  // namespace
}  // namespace morvi::topology
