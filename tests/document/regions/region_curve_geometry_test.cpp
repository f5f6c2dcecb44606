#include "document/regions/region_curve_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::document {
namespace region_curve_geometry_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::arcCurve;
using testing::circleCurve;
using testing::ellipseCurve;
using testing::lineCurve;
using testing::splineCurve;
constexpr double kTolerance = 1e-6;

std::vector<ParameterPoint2> zigzag(std::size_t count) {
    std::vector<ParameterPoint2> controls;
    for (std::size_t i = 0; i < count; ++i) controls.emplace_back(static_cast<double>(i), (i % 2) ? 1.0 : 0.0);
    return controls;
}

TEST(RegionCurveGeometry, SampleCountsFollowKindAndSpan) {
    const SketchEntity circle = circleCurve(1, 0, 0, 2);
    const SketchRegionCurve round = makeSketchRegionCurve(circle, kTolerance);
    EXPECT_TRUE(round.closed);
    const std::vector<ParameterPoint2> whole = samplePiece(round, 0.0, 1.0);
    ASSERT_EQ(whole.size(), 73u);
    EXPECT_NEAR(whole.front().u, whole.back().u, 1e-12);
    EXPECT_NEAR(whole.front().v, whole.back().v, 1e-12);
    for (const ParameterPoint2& p : whole) EXPECT_NEAR(std::hypot(p.u, p.v), 2.0, 1e-12);

    // Over the seam: from a quarter turn, through the start, on to a quarter.
    const std::vector<ParameterPoint2> seam = samplePiece(round, 0.75, 1.25);
    EXPECT_NEAR(seam.front().v, -2.0, 1e-12);
    EXPECT_NEAR(seam.back().v, 2.0, 1e-12);
    EXPECT_EQ(seam.size(), 41u);  // ceil(64 x 0.5) + 8 segments

    const SketchEntity line = lineCurve(2, 0, 0, 3, 4);
    EXPECT_EQ(samplePiece(makeSketchRegionCurve(line, kTolerance), 0.2, 0.9).size(), 2u);

    const SketchEntity long_spline = splineCurve(3, zigzag(40));
    // 72 segments times ten groups of four controls pass the cap of 512.
    EXPECT_EQ(samplePiece(makeSketchRegionCurve(long_spline, kTolerance), 0.0, 1.0).size(), 513u);
    const SketchEntity short_spline = splineCurve(4, zigzag(8));
    EXPECT_EQ(samplePiece(makeSketchRegionCurve(short_spline, kTolerance), 0.0, 1.0).size(), 145u);
}

TEST(RegionCurveGeometry, AreaTermsAgreeWithExactAreas) {
    const double r = 1.5;
    const SketchEntity circle = circleCurve(1, 0.5, -0.25, r);
    const SketchRegionCurve round = makeSketchRegionCurve(circle, kTolerance);
    EXPECT_NEAR(pieceAreaTerm(round, 0.0, 1.0), pi * r * r, 1e-9);
    EXPECT_NEAR(pieceAreaTerm(round, 0.5, 1.5), pi * r * r, 1e-9);
    EXPECT_NEAR(pieceAreaTerm(round, 1.25, 1.5), pieceAreaTerm(round, 0.25, 0.5), 1e-12);

    // Half a disc about the origin sweeps half its area; its chord sweeps none.
    const SketchEntity arc = arcCurve(2, 0, 0, 2, 0, pi);
    EXPECT_NEAR(pieceAreaTerm(makeSketchRegionCurve(arc, kTolerance), 0.0, 1.0), 2 * pi, 1e-9);

    const SketchEntity line = lineCurve(3, 0, 0, 1, 0);
    EXPECT_EQ(pieceAreaTerm(makeSketchRegionCurve(line, kTolerance), 0.0, 1.0), 0.0);
    const SketchEntity offset_line = lineCurve(4, 1, 0, 1, 2);
    EXPECT_DOUBLE_EQ(pieceAreaTerm(makeSketchRegionCurve(offset_line, kTolerance), 0.0, 1.0), 1.0);

    // A whole ellipse: pi a b.
    const SketchEntity ellipse = ellipseCurve(5, 1, 1, 3, 1, 0.3, 0, 2 * pi);
    EXPECT_NEAR(pieceAreaTerm(makeSketchRegionCurve(ellipse, kTolerance), 0.0, 1.0), 3 * pi, 1e-8);
}

TEST(RegionCurveGeometry, ClosestPointsAndTangents) {
    const SketchEntity dot = lineCurve(1, 2, 2, 2, 2);
    const CurveParameterDistance onDot = closestCurvePoint(makeSketchRegionCurve(dot, kTolerance), {5, 6});
    EXPECT_EQ(onDot.parameter, 0.0);
    EXPECT_DOUBLE_EQ(onDot.distance, 5.0);

    const SketchEntity line = lineCurve(2, 0, 0, 4, 0);
    const SketchRegionCurve straight = makeSketchRegionCurve(line, kTolerance);
    EXPECT_DOUBLE_EQ(closestCurvePoint(straight, {1, 3}).parameter, 0.25);
    EXPECT_DOUBLE_EQ(closestCurvePoint(straight, {-3, 4}).distance, 5.0);

    const SketchEntity circle = circleCurve(3, 0, 0, 2);
    const SketchRegionCurve round = makeSketchRegionCurve(circle, kTolerance);
    const CurveParameterDistance near = closestCurvePoint(round, {0, 5});
    EXPECT_NEAR(near.parameter, 0.25, 1e-9);
    EXPECT_NEAR(near.distance, 3.0, 1e-12);

    const geometry::ParameterVector2 along = curveTangent(round, 0.25);  // d/ds of 2 (cos 2 pi s, sin 2 pi s)
    EXPECT_NEAR(along.u, -4 * pi, 1e-6);
    EXPECT_NEAR(along.v, 0.0, 1e-6);
    // One-sided at the ends, and a seam parameter above 1 is reduced.
    EXPECT_NEAR(curveTangent(round, 1.0).v, 4 * pi, 1e-4);
    EXPECT_NEAR(curveTangent(round, 1.25).u, along.u, 1e-9);
}

TEST(RegionCurveGeometry, ContactsFindTouchesAndCrossingsButNotOverlaps) {
    const SketchEntity left = circleCurve(1, 0, 0, 1);
    const SketchEntity touching = circleCurve(2, 2, 0, 1);
    const SketchEntity crossing = circleCurve(3, 1, 0, 1);
    const SketchEntity sameCircle = arcCurve(4, 0, 0, 1, 0.5, 2.0);
    const SketchRegionCurve a = makeSketchRegionCurve(left, kTolerance);

    const std::vector<CurveContact> touch =
        findCurveContacts(a, makeSketchRegionCurve(touching, kTolerance), kTolerance);
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_NEAR(curvePointAt(a, touch[0].first).u, 1.0, 1e-6);
    EXPECT_NEAR(curvePointAt(a, touch[0].first).v, 0.0, 1e-6);

    const std::vector<CurveContact> cross =
        findCurveContacts(a, makeSketchRegionCurve(crossing, kTolerance), kTolerance);
    ASSERT_EQ(cross.size(), 2u);
    for (const CurveContact& contact : cross) {
        const ParameterPoint2 at = curvePointAt(a, contact.first);
        EXPECT_NEAR(at.u, 0.5, 1e-6);
        EXPECT_NEAR(std::fabs(at.v), std::sqrt(3.0) / 2, 1e-6);
    }

    // Where an arc lies on the circle there are no contacts except within
    // the overlap probe (a hundredth of a turn) of the arc's ends.
    const SketchRegionCurve b = makeSketchRegionCurve(sameCircle, kTolerance);
    const std::vector<CurveContact> along = findCurveContacts(a, b, kTolerance);
    ASSERT_FALSE(along.empty());
    bool nearStart = false;
    bool nearEnd = false;
    for (const CurveContact& contact : along) {
        const double angle = 2 * pi * contact.first;
        nearStart = nearStart || std::fabs(angle - 0.5) <= 0.02 * pi;
        nearEnd = nearEnd || std::fabs(angle - 2.5) <= 0.02 * pi;
        EXPECT_TRUE(std::fabs(angle - 0.5) <= 0.02 * pi || std::fabs(angle - 2.5) <= 0.02 * pi) << angle;
        const ParameterPoint2 onA = curvePointAt(a, contact.first);
        const ParameterPoint2 onB = curvePointAt(b, contact.second);
        EXPECT_LE(std::hypot(onA.u - onB.u, onA.v - onB.v), kTolerance);
    }
    EXPECT_TRUE(nearStart && nearEnd);
    const SketchEntity l1 = lineCurve(5, 0, 0, 1, 1);
    const SketchEntity l2 = lineCurve(6, 0, 1, 1, 0);
    EXPECT_TRUE(
        findCurveContacts(makeSketchRegionCurve(l1, kTolerance), makeSketchRegionCurve(l2, kTolerance), kTolerance)
            .empty());
}

// Near misses within the tolerance are contacts; curves just farther apart
// have none, outside, inside and against a line.
TEST(RegionCurveGeometry, ContactsStopAtTheTolerance) {
    struct Case {
        SketchEntity other;
        bool contact;
    };
    const SketchEntity unit = circleCurve(1, 0, 0, 1);
    const SketchRegionCurve a = makeSketchRegionCurve(unit, kTolerance);
    const std::vector<Case> cases{
        {circleCurve(2, 2 + 0.5 * kTolerance, 0, 1), true},
        {circleCurve(2, 2 + 2 * kTolerance, 0, 1), false},
        {circleCurve(2, 0.5 - 0.5 * kTolerance, 0, 0.5), true},
        {circleCurve(2, 0.5 - 2 * kTolerance, 0, 0.5), false},
        {arcCurve(2, 0, 2 + 0.5 * kTolerance, 1, -2, 1.5), true},
        {lineCurve(2, -1, 1 + 0.5 * kTolerance, 1, 1 + 0.5 * kTolerance), true},
        {lineCurve(2, -1, 1 + 2 * kTolerance, 1, 1 + 2 * kTolerance), false},
        {lineCurve(2, -0.5, 0, 0.5, 0), false},  // inside, far from the circle
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::vector<CurveContact> found =
            findCurveContacts(a, makeSketchRegionCurve(cases[i].other, kTolerance), kTolerance);
        EXPECT_EQ(found.size(), cases[i].contact ? 1u : 0u) << "case " << i;
    }
}

TEST(RegionCurveGeometry, BoxesCoverTheWholeCurveKind) {
    const SketchEntity arc = arcCurve(1, 1, 2, 3, 0, 0.5);
    const RegionCurveBox arcBox = regionCurveBox(makeSketchRegionCurve(arc, kTolerance));
    EXPECT_EQ(arcBox.minX, -2.0);
    EXPECT_EQ(arcBox.maxY, 5.0);
    const SketchEntity ellipse = ellipseCurve(2, 0, 0, 4, 1, 1.0, 0, 1);
    const RegionCurveBox ellipseBox = regionCurveBox(makeSketchRegionCurve(ellipse, kTolerance));
    EXPECT_EQ(ellipseBox.minY, -4.0);
    EXPECT_EQ(ellipseBox.maxX, 4.0);
    const SketchEntity spline = splineCurve(3, {{0, 0}, {5, -1}, {2, 7}});
    const RegionCurveBox splineBox = regionCurveBox(makeSketchRegionCurve(spline, kTolerance));
    EXPECT_EQ(splineBox.minY, -1.0);
    EXPECT_EQ(splineBox.maxX, 5.0);
    EXPECT_EQ(splineBox.maxY, 7.0);
}

TEST(RegionCurveGeometry, EvenOddContainment) {
    const std::vector<ParameterPoint2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    struct Case {
        ParameterPoint2 point;
        bool inside;
    };
    for (const Case& c : std::vector<Case>{{{1, 1}, true},
                                           {{3, 1}, false},
                                           {{-1, 1}, false},
                                           {{1, 3}, false},
                                           // On the bottom edge's height: horizontal edges never flip.
                                           {{1, 0}, true},
                                           {{1, 2}, false}})
        EXPECT_EQ(regionPolygonContains(c.point, square), c.inside) << c.point.u << "," << c.point.v;
    EXPECT_FALSE(regionPolygonContains({0, 0}, {}));
    // A self-overlapping bow: the doubly wound middle counts as outside.
    const std::vector<ParameterPoint2> twice{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 0}};
    EXPECT_TRUE(regionPolygonContains({0.5, 2}, twice));
}

}  // namespace region_curve_geometry_test
}  // namespace morvi::document
