// Meetings of section arcs against exact intersection points: lines,
// circles and splines in every pairing, tangencies with and without the
// tangent merge, whole-circle seams, and the on-arc tolerance at the ends.

#include "topology/boolean/prismatic/section_intersections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/prismatic/section_arcs.h"
#include "topology/boolean/prismatic/prismatic_engine.h"

namespace morvi::topology::prismatic {
namespace {

using namespace testing;

struct Meetings {
    std::vector<double> onA;
    std::vector<double> onB;
};

Meetings meet(Engine& engine, const Arc& a, const Arc& b) {
    Meetings m;
    intersections(engine, a, b, m.onA, m.onB);
    return m;
}

// The distinct meeting points on `a`, sorted along it.
std::vector<SectionPoint> pointsOn(const Arc& a, const Meetings& m) {
    std::vector<double> s = m.onA;
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end(), [](double x, double y) { return std::fabs(x - y) < 1e-9; }), s.end());
    std::vector<SectionPoint> points;
    for (const double f : s) points.push_back(a.pointAt(f));
    return points;
}

class SectionIntersections : public ::testing::Test {
protected:
    GeometryRevisionScope revision{geometry::kNewestGeometryRevision};
    Engine engine{{}, {}, {}};
};

TEST_F(SectionIntersections, LinesCrossAndTouchAtEndPoints) {
    const Arc a = lineArc({0, 0}, {4, 2});
    const Arc b = lineArc({0, 3}, {3, 0});
    const Meetings crossing = meet(engine, a, b);
    ASSERT_EQ(crossing.onA.size(), 1u);
    EXPECT_NEAR(crossing.onA[0], 0.5, 1e-15);
    EXPECT_NEAR(crossing.onB[0], 2.0 / 3.0, 1e-15);

    // Collinear and overlapping: each end point lying on the other arc.
    const Meetings overlap = meet(engine, lineArc({0, 0}, {2, 0}), lineArc({1, 0}, {3, 0}));
    std::vector<double> onA = overlap.onA;
    std::sort(onA.begin(), onA.end());
    EXPECT_EQ(onA, (std::vector<double>{0.5, 1.0}));

    // A shared end point counts through the end points and the crossing.
    const Meetings corner = meet(engine, lineArc({0, 0}, {1, 0}), lineArc({1, 0}, {1, 1}));
    EXPECT_FALSE(corner.onA.empty());
    for (const double s : corner.onA) EXPECT_EQ(s, 1.0);
    for (const double s : corner.onB) EXPECT_EQ(s, 0.0);
    EXPECT_EQ(engine.work(), 3u);
}

TEST_F(SectionIntersections, EndPointsJustOutsideAnArcAreClampedOrRefused) {
    const Arc a = lineArc({0, 0}, {1, 0});
    const Meetings near = meet(engine, a, lineArc({-5e-10, 0}, {-5e-10, 1}));
    ASSERT_FALSE(near.onA.empty());
    for (const double s : near.onA) EXPECT_EQ(s, 0.0);
    // Within the tolerance of the start, but beyond the fraction slack.
    EXPECT_TRUE(liesOnArc(engine, a, {-5e-10, 0}));
    EXPECT_FALSE(liesOnArc(engine, a, {-2e-9, 0}));
    EXPECT_FALSE(liesOnArc(engine, a, {0.5, 2e-7}));
}

TEST_F(SectionIntersections, CirclesCrossAtTheirExactPoints) {
    const Arc a = circleArc({0, 0}, 1.0, -std::numbers::pi, 2 * std::numbers::pi);
    const Arc b = circleArc({1, 0}, 1.0, 0.0, 2 * std::numbers::pi);
    const std::vector<SectionPoint> points = pointsOn(a, meet(engine, a, b));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, 0.5, 1e-15);
    EXPECT_NEAR(points[0].y, -std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(points[1].x, 0.5, 1e-15);
    EXPECT_NEAR(points[1].y, std::sqrt(3.0) / 2, 1e-15);
    EXPECT_FALSE(engine.tangentSeen);
    // Concentric circles meet only where an end point lies on the other.
    EXPECT_TRUE(
        meet(engine, circleArc({0, 0}, 2.0, 0.0, std::numbers::pi), circleArc({0, 0}, 1.0, 0.0, std::numbers::pi))
            .onA.empty());
    // Nearly concentric circles of one radius: no crossing is computed; the
    // start of each and the end of the quarter lie on the other.
    const Meetings nearlyConcentric = meet(engine, circleArc({0, 0}, 1.0, 0.0, std::numbers::pi),
                                           circleArc({5e-8, 0}, 1.0, 0.0, std::numbers::pi / 2));
    std::vector<double> onHalf = nearlyConcentric.onA;
    std::sort(onHalf.begin(), onHalf.end());
    ASSERT_EQ(onHalf.size(), 3u);
    EXPECT_EQ(onHalf[1], 0.0);
    EXPECT_NEAR(onHalf[2], 0.5, 1e-7);
}

TEST_F(SectionIntersections, TangentCirclesMeetOnceWhenTangentsMerge) {
    // Externally tangent at (1, 0): the quarter arcs start there.
    const Arc a = circleArc({0, 0}, 1.0, 0.0, std::numbers::pi / 2);
    const Arc b = circleArc({2, 0}, 1.0, std::numbers::pi, -std::numbers::pi / 2);
    const Meetings apart = meet(engine, a, b);
    EXPECT_TRUE(engine.tangentSeen);
    for (const double s : apart.onA) EXPECT_NEAR(s, 0.0, 1e-15);

    Engine merged({}, {}, {});
    merged.mergeTangents = true;
    const Meetings once = meet(merged, circleArc({0, 0}, 1.0, -std::numbers::pi / 2, std::numbers::pi),
                               circleArc({2, 0}, 1.0, std::numbers::pi / 2, std::numbers::pi));
    // The tangent point, once, beside the arcs' own end points lying on the other (none here).
    ASSERT_EQ(once.onA.size(), 1u);
    EXPECT_NEAR(once.onA[0], 0.5, 1e-9);
    EXPECT_NEAR(once.onB[0], 0.5, 1e-9);
}

TEST_F(SectionIntersections, ALineGrazingACircleIsNearTangentByItsGap) {
    // The gap is a ten-thousandth of the tolerance; the half chord is about
    // 45 tolerances, too long for the half-chord rule alone.
    const double gap = 1e-4 * engine.tolerance;
    const Arc circle = circleArc({0, 0}, 1.0, 0.0, std::numbers::pi);
    const Arc line = lineArc({-1, 1 - gap}, {1, 1 - gap});
    (void)meet(engine, line, circle);
    EXPECT_TRUE(engine.tangentSeen);

    const GeometryRevisionScope older(geometry::kRevisionPrismaticNearTangentGap - 1);
    Engine before({}, {}, {});
    (void)meet(before, line, circle);
    EXPECT_FALSE(before.tangentSeen);
}

TEST_F(SectionIntersections, ASecantMeetsACircleAtBothRoots) {
    const Arc circle = circleArc({1, 1}, 2.0, 0.0, 2 * std::numbers::pi);
    const Arc line = lineArc({-3, 1}, {3, 1});
    const std::vector<SectionPoint> points = pointsOn(line, meet(engine, line, circle));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, -1.0, 1e-15);
    EXPECT_NEAR(points[1].x, 3.0, 1e-15);
    EXPECT_FALSE(engine.tangentSeen);
}

TEST_F(SectionIntersections, SplinesMeetLinesCirclesAndEachOther) {
    const Arc arch = splineArc(archSpline(), 0.0, 1.0);
    const Arc flat = lineArc({-1, 0.25}, {3, 0.25});
    const std::vector<SectionPoint> points = pointsOn(flat, meet(engine, flat, arch));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, 1.0 - 1.0 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(points[1].x, 1.0 + 1.0 / std::sqrt(2.0), 1e-9);

    // The arch's apex (1, 0.5) touches the circle of radius 0.5 about (1, 1).
    const Arc touching = circleArc({1, 1}, 0.5, -std::numbers::pi, std::numbers::pi);
    const Meetings apex = meet(engine, arch, touching);
    ASSERT_FALSE(apex.onA.empty());
    for (const double s : apex.onA) EXPECT_NEAR(arch.pointAt(s).y, 0.5, 1e-9);

    // Two arcs on one spline meet only at their end points.
    const Arc left = splineArc(archSpline(), 0.0, 0.6);
    const Arc right = splineArc(archSpline(), 1.0, 0.4);
    const Meetings overlap = meet(engine, left, right);
    std::vector<double> onLeft = overlap.onA;
    std::sort(onLeft.begin(), onLeft.end());
    ASSERT_EQ(onLeft.size(), 2u);
    EXPECT_NEAR(onLeft[0], 0.4 / 0.6, 1e-7);
    EXPECT_EQ(onLeft[1], 1.0);

    // A spline running along a copy of itself cannot be cut.
    const Arc copy = splineArc(std::make_shared<const SectionSpline>(*archSpline()), 0.0, 1.0);
    EXPECT_TRUE(meet(engine, arch, copy).onA.size() >= 2u);
    const auto shifted = std::make_shared<const SectionSpline>(
        2, std::vector<double>{0, 0, 0, 1, 1, 1}, std::vector<SectionPoint>{{0, 0}, {1, 1 + 1.5e-7}, {2, 0}},
        std::vector<double>{});
    try {
        (void)meet(engine, arch, splineArc(shifted, 0.0, 1.0));
        ADD_FAILURE() << "two nearly equal splines were separated";
    } catch (const Error& error) {
        EXPECT_EQ(error.code, "union_ambiguous");
        EXPECT_STREQ(error.what(), "Spline cross-sections run along each other");
    }
}

}  // namespace
}  // namespace morvi::topology::prismatic
