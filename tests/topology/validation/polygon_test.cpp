#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "geometry/kernel/kernel_context.h"
#include "topology/validation/bound_polygons.h"

namespace morvi::topology {
namespace {

BoundPolygon square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

TEST(ValidationPolygons, SignedAreaIsPositiveCounterClockwise) {
    EXPECT_DOUBLE_EQ(signedArea(square(0, 0, 2)), 4.0);
    BoundPolygon clockwise = square(0, 0, 2);
    std::reverse(clockwise.begin(), clockwise.end());
    EXPECT_DOUBLE_EQ(signedArea(clockwise), -4.0);
    EXPECT_EQ(signedArea({}), 0.0);
}

TEST(ValidationPolygons, SegmentPredicates) {
    struct Case {
        const char* name;
        PlanePoint a1, a2, b1, b2;
        double tol;
        bool tolerant;
        bool exact;
    };
    const std::vector<Case> cases{
        {"proper crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, 1e-6, true, true},
        {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 1e-6, false, false},
        {"end touching the other's middle", {0, 0}, {2, 0}, {1, 0}, {1, 1}, 1e-6, true, true},
        {"collinear beyond the end", {0, 0}, {1, 0}, {1.5, 0}, {2, 0}, 1e-6, false, false},
        {"end within tol of the other", {0, 0}, {2, 0}, {1, 5e-7}, {1, 1}, 1e-6, true, true},
        // The tolerant test bounds an unnormalised cross product: near a
        // short segment its band is far wider than tol.
        {"short diagonal, end 1.4e-4 away", {0, 0}, {1e-3, 1e-3}, {6e-4, 4e-4}, {1, -1}, 1e-6, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segmentsMeetTolerant(c.a1, c.a2, c.b1, c.b2, c.tol), c.tolerant);
        EXPECT_EQ(segmentsMeetExact(c.a1, c.a2, c.b1, c.b2, c.tol), c.exact);
    }
}

TEST(ValidationPolygons, PointOnSegmentNeedsBothTheWedgeAndTheDistance) {
    EXPECT_TRUE(pointOnSegment({0, 0}, {1, 0}, {0.5, 1e-7}, 1e-6));
    EXPECT_FALSE(pointOnSegment({0, 0}, {1, 0}, {1.1, 0}, 1e-6));
    EXPECT_TRUE(pointOnSegment({0, 0}, {0, 0}, {1e-7, 0}, 1e-6));
    EXPECT_FALSE(pointOnSegment({0, 0}, {0, 0}, {1e-5, 0}, 1e-6));
}

TEST(ValidationPolygons, SquaresSharingACornerOnlyTouchUnlessTouchesAreNotTold) {
    const BoundPolygon a = square(0, 0, 1);
    const BoundPolygon b = square(1, 1, 1);
    EXPECT_FALSE(polygonBoundariesMeet(a, b, 1e-6, false));
    EXPECT_FALSE(polygonBoundariesMeet(a, b, 1e-6, true));
    EXPECT_TRUE(polygonBoundariesMeet(a, square(0.5, 0.5, 1), 1e-6, false));
    const KernelFlagScope touchesUntold(&KernelContext::revisionFlag16a, false);
    EXPECT_TRUE(polygonBoundariesMeet(a, b, 1e-6, false));
}

TEST(ValidationPolygons, PolygonsOnlyTouchAtACornerTheyDoNotCross) {
    const BoundPolygon a = square(0, 0, 1);
    EXPECT_TRUE(polygonsOnlyTouchAt(a, 2, square(1, 1, 1), 0, 1e-6));
    // A square turned by 45 degrees about the shared corner runs into a.
    const BoundPolygon diamond{{1, 1}, {1.5, 0.5}, {2, 1}, {1.5, 1.5}};
    EXPECT_TRUE(polygonsOnlyTouchAt(a, 2, diamond, 0, 1e-6));
    const BoundPolygon entering{{1, 1}, {0.5, 0.8}, {2, 0}, {2, 2}};
    EXPECT_FALSE(polygonsOnlyTouchAt(a, 2, entering, 0, 1e-6));
    // Neighbours within tol of the corner cannot be judged.
    const BoundPolygon tiny{{1, 1}, {1 + 1e-7, 1}, {1, 2}};
    EXPECT_FALSE(polygonsOnlyTouchAt(a, 2, tiny, 0, 1e-6));
}

TEST(ValidationPolygons, SelfIntersectionTellsCrossingsFromTouches) {
    const BoundPolygon figureEight{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    const BoundPolygon hourglass{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}};
    const BoundPolygon crossingAtAVertex{{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}, {1, 1}};
    EXPECT_FALSE(polygonSelfIntersects(square(0, 0, 1), 1e-6, -1));
    EXPECT_TRUE(polygonSelfIntersects(figureEight, 1e-6, -1));
    EXPECT_FALSE(polygonSelfIntersects(hourglass, 1e-6, -1));
    EXPECT_TRUE(polygonSelfIntersects(crossingAtAVertex, 1e-6, -1));
    {
        // Before touches were told apart, any meeting is a crossing.
        const KernelFlagScope touchesUntold(&KernelContext::revisionFlag16a, false);
        EXPECT_TRUE(polygonSelfIntersects(hourglass, 1e-6, -1));
    }
    {
        const KernelFlagScope notExact(&KernelContext::revisionFlag18, false);
        EXPECT_FALSE(polygonSelfIntersects(hourglass, 1e-6, -1));
        EXPECT_TRUE(polygonSelfIntersects(figureEight, 1e-6, -1));
    }
}

TEST(ValidationPolygons, ExhaustedWorkCountsAsACrossing) {
    EXPECT_TRUE(polygonSelfIntersects(square(0, 0, 1), 1e-6, 0));
    EXPECT_FALSE(polygonSelfIntersects(square(0, 0, 1), 1e-6, 1000));
}

TEST(ValidationPolygons, UnorderableCoordinatesFallBackToTestingAllPairs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const BoundPolygon crossing{{0.5, 0.5}, {1.5, 0.5}, {nan, 2}};
    EXPECT_TRUE(polygonBoundariesMeet(square(0, 0, 1), crossing, 1e-6, false));
}

TEST(ValidationPolygons, NearlyTouchingSegmentsAcrossAShortStepAreNotACrossing) {
    // A notch one tenth of the tolerance deep: its two sides lie within tol
    // along the polygon, which exact mode does not count.
    const BoundPolygon notch{{0, 0},          {1, 0}, {1, 0.5}, {1 - 1e-8, 0.5}, {1 - 1e-8, 0.5 + 1e-8},
                             {1, 0.5 + 1e-8}, {1, 1}, {0, 1}};
    EXPECT_FALSE(polygonSelfIntersects(notch, 1e-6, -1));
    const KernelFlagScope notExact(&KernelContext::revisionFlag18, false);
    EXPECT_TRUE(polygonSelfIntersects(notch, 1e-6, -1));
}

TEST(ValidationPolygons, PointInPolygonCountsTheBoundaryAsInside) {
    const BoundPolygon s = square(0, 0, 1);
    EXPECT_TRUE(pointInPolygonWithin({0.5, 0.5}, s, 1e-6));
    EXPECT_TRUE(pointInPolygonWithin({1.0, 0.5}, s, 1e-6));
    EXPECT_TRUE(pointInPolygonWithin({0.0, 0.0}, s, 1e-6));
    EXPECT_FALSE(pointInPolygonWithin({1.1, 0.5}, s, 1e-6));
    EXPECT_FALSE(pointInPolygonWithin({0.5, 0.5}, {}, 1e-6));
}

TEST(ValidationPolygons, BoundaryBandScalesWithTheSegmentLength) {
    // The boundary test compares the cross product of unnormalised vectors
    // with the tolerance, so its band is tol / length wide: stored documents
    // were accepted under exactly this rule.
    const double t = 1e-5;
    const BoundPolygon shortDiagonal{{0, 0}, {1e-3, 1e-3}, {0, 2e-3}};
    const PlanePoint outsideShort{0.5e-3 + 2e-4, 0.5e-3 - 2e-4};  // 2.8e-4 outside, 28 tolerances
    EXPECT_TRUE(pointInPolygonWithin(outsideShort, shortDiagonal, t));
    const BoundPolygon longDiagonal{{0, 0}, {1000, 1000}, {0, 2000}};
    const PlanePoint outsideLong{500 + 2e-6, 500 - 2e-6};  // 2.8e-6 outside, within the tolerance
    EXPECT_FALSE(pointInPolygonWithin(outsideLong, longDiagonal, t));
}

}  // namespace
}  // namespace morvi::topology
