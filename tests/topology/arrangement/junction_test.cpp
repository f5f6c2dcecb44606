#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/arrangement/arrangement_fixtures.h"
#include "topology/arrangement/junction_order.h"

namespace morvi::topology {
namespace {

using namespace arrangementtest;

const ParameterPoint2 origin{0, 0};

ParameterPoint2 polar(double length, double angle) { return {length * std::cos(angle), length * std::sin(angle)}; }

NativeFaceArrangementFragment ray(std::uint64_t edge, double length, double angle) {
    return lineFragment(edge, 1, 100 + edge, origin, polar(length, angle), false);
}

// A circular arc leaving the origin along `angle`, turning left (positive
// radius) or right (negative) with the given radius.
NativeFaceArrangementFragment arc(std::uint64_t edge, double angle, double radius, double sweep) {
    const double r = std::fabs(radius);
    const double side = radius > 0 ? 1.0 : -1.0;
    const ParameterPoint2 centre{-side * r * std::sin(angle), side * r * std::cos(angle)};
    // The circle's own parameter starts at the origin.
    const double start = std::atan2(origin.v - centre.v, origin.u - centre.u);
    const geometry::ParameterCircle circle(centre, {r, 0}, {0, r}, {start - 3.0, start + 3.0});
    if (radius > 0) return {{1, edge, 2, edge}, true, 1, 100 + edge, circle, start, start + sweep, true, false};
    return {{1, edge, 2, edge}, true, 1, 100 + edge, circle, start - sweep, start, false, false};
}

// The order of half-edges 0, 2, 4 ... (every fragment read forward from the
// shared junction) under `revision`; the message when ordering fails.
std::vector<std::uint64_t> orderOf(const std::vector<NativeFaceArrangementFragment>& fragments, std::uint32_t revision,
                                   std::string* failure = nullptr) {
    const topology::GeometryRevisionScope scope(revision);
    ArrangementWork work(fragments, {}, 1e-7, generousLimits(), {});
    work.scale = 1.0;
    std::vector<std::size_t> outgoing;
    for (std::size_t b = 0; b < fragments.size(); ++b) {
        work.halfEdges.push_back({b, false, fragments[b].startJunction, fragments[b].endJunction});
        work.halfEdges.push_back({b, true, fragments[b].endJunction, fragments[b].startJunction});
        outgoing.push_back(2 * b);
    }
    try {
        orderJunction(work, outgoing);
    } catch (const FaceArrangementFailure& error) {
        if (failure != nullptr) *failure = error.what();
        return {};
    }
    std::vector<std::uint64_t> edges;
    for (std::size_t h : outgoing) edges.push_back(fragments[work.halfEdges[h].fragment].identity[1]);
    return edges;
}

TEST(JunctionOrderTest, DistinctTangentsSortCounterClockwiseFromTheFirst) {
    const std::vector<NativeFaceArrangementFragment> fragments = {ray(1, 1, 2.0), ray(2, 1, -2.5), ray(3, 1, 0.3),
                                                                  ray(4, 1, 4.0)};
    // Plain angles from −π; from revision 16 angles from the first tangent.
    EXPECT_EQ(orderOf(fragments, 1), (std::vector<std::uint64_t>{2, 4, 3, 1}));
    for (std::uint32_t revision : {16u, 18u, 21u})
        EXPECT_EQ(orderOf(fragments, revision), (std::vector<std::uint64_t>{1, 2, 4, 3})) << revision;
}

TEST(JunctionOrderTest, SharedTangentIsSplitByHowTheCurvesPart) {
    const std::vector<NativeFaceArrangementFragment> fragments = {arc(1, 0.0, 0.05, 1.0), ray(2, 1, 0.0),
                                                                  ray(3, 1, pi)};
    for (std::uint32_t revision : {16u, 18u, 21u})
        EXPECT_EQ(orderOf(fragments, revision), (std::vector<std::uint64_t>{2, 1, 3})) << revision;
    std::string failure;
    EXPECT_TRUE(orderOf(fragments, 15, &failure).empty());
    EXPECT_EQ(failure, "Ambiguous coincident outgoing tangent order");

    // Two half-edges that never part within the scale cannot be ordered.
    const std::vector<NativeFaceArrangementFragment> twins = {ray(1, 1, 0.7), ray(2, 1, 0.7), ray(3, 1, 3.0)};
    for (std::uint32_t revision : {1u, 16u, 21u}) {
        failure.clear();
        EXPECT_TRUE(orderOf(twins, revision, &failure).empty());
        EXPECT_EQ(failure, "Ambiguous coincident outgoing tangent order") << revision;
    }
}

TEST(JunctionOrderTest, NearlyTangentPairsFollowTheRevisionRules) {
    // y leaves 5e-7 radians left of x but at once curves hard to the right.
    const std::vector<NativeFaceArrangementFragment> curving = {ray(1, 1, 0.0), arc(2, 5e-7, -0.01, 1.0),
                                                                ray(3, 1, pi / 2)};
    EXPECT_EQ(orderOf(curving, 16), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(orderOf(curving, 18), (std::vector<std::uint64_t>{2, 1, 3}));

    // y is too short for any chord, so its separation is 0 and its angle of
    // −5e-7 decides: kept slightly negative from 21, wrapped below.
    const std::vector<NativeFaceArrangementFragment> shortRay = {ray(1, 1, 0.0), ray(2, 1e-5, -5e-7),
                                                                 ray(3, 1, pi / 2)};
    EXPECT_EQ(orderOf(shortRay, 21), (std::vector<std::uint64_t>{2, 1, 3}));
    EXPECT_EQ(orderOf(shortRay, 18), (std::vector<std::uint64_t>{1, 3, 2}));
}

TEST(JunctionOrderTest, ChordsAndSeparationMeasureWhereCurvesGo) {
    const std::vector<NativeFaceArrangementFragment> fragments = {ray(1, 2, 0.5), arc(2, 0.5, 0.1, 2.0)};
    ArrangementWork work(fragments, {}, 1e-7, generousLimits(), {});
    work.scale = 1.0;
    const ArrangementHalfEdge line{0, false, 1, 101};
    const ArrangementHalfEdge back{0, true, 101, 1};
    const ArrangementHalfEdge curve{1, false, 1, 102};
    const auto chord = halfEdgeChord(work, line, 0.75);
    ASSERT_TRUE(chord.has_value());
    EXPECT_NEAR(std::hypot(chord->u, chord->v), 0.75, 1e-12);
    EXPECT_NEAR(std::atan2(chord->v, chord->u), 0.5, 1e-12);
    EXPECT_FALSE(halfEdgeChord(work, line, 2.5).has_value());
    // Read backwards the chord starts at the far end and points home.
    const auto home = halfEdgeChord(work, back, 2.0);
    ASSERT_TRUE(home.has_value());
    EXPECT_NEAR(home->u, -2 * std::cos(0.5), 1e-12);
    EXPECT_GT(halfEdgeSeparation(work, line, curve), 0.0);
    EXPECT_LT(halfEdgeSeparation(work, curve, line), 0.0);
    const auto t = halfEdgeTangent(work, back);
    EXPECT_NEAR(t.u, -std::cos(0.5), 1e-15);
    EXPECT_TRUE(tangentsCoincide({1, 0}, {1, 1e-11}));
    EXPECT_FALSE(tangentsCoincide({1, 0}, {-1, 1e-11}));
    EXPECT_FALSE(tangentsCoincide({1, 0}, {1, 1e-9}));
}

}  // namespace
}  // namespace morvi::topology
