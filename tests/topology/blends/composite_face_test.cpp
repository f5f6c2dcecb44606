// Composite faces: one piece is its face, several pieces answer through the
// piece whose side of the shared edges the point's foot lies on, with the
// tolerance as hysteresis, the focus and pin steering the choice, and the
// walk over several boundaries.

#include <gtest/gtest.h>

#include <vector>

#include "tests/topology/blends/blend_fixtures.h"
#include "tests/topology/blends/freeform_fixtures.h"
#include "topology/blends/composite_face.h"

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::CompositeFace;
using edge_blend_detail::NearbySurface;
using geometry::Point3;
using geometry::Vector3;

// Three planes along x, joined at x = 0 and x = 10 by lines along y: flat,
// then rising at 0.1, then flat at height 1. Piece 1 faces down.
struct SteppedSide {
    geometry::AnalyticSurface flat = planeThrough({0, 0, 0}, {0, 0, 1});
    geometry::AnalyticSurface ramp = planeThrough({0, 0, 0}, {0.1, 0, -1});
    geometry::AnalyticSurface top = planeThrough({0, 0, 1}, {0, 0, 1});
    geometry::AnalyticCurve first = lineThrough({0, 0, 0}, {0, 1, 0}, -50, 50);
    geometry::AnalyticCurve second = lineThrough({10, 0, 1}, {0, 1, 0}, -50, 50);

    CompositeFace face(double tolerance, double window = 0, std::vector<double> switches = {}) const {
        return CompositeFace({{&flat, 1, 0, 5, &first, 1}, {&ramp, -1, 5, 15, &second, 1}, {&top, 1, 15, 20, nullptr, 1}},
                             tolerance, false, std::move(switches), window);
    }
};

TEST(CompositeFace, OnePieceIsItsFaceWithTheSense) {
    const geometry::AnalyticSurface ball = sphereOf(3);
    const CompositeFace single({{&ball, -1, 0, 1, nullptr, 1}}, 1e-6, false, {}, 0);
    const NearbySurface alone(&ball, false);
    for (const Point3& p : {Point3(1, 2, 5), Point3(-4, 0, 0.5), Point3(0.1, 0.2, 0.3)}) {
        EXPECT_EQ(single.signedDistance(p), -alone.signedDistance(p));
        EXPECT_EQ(single.normalNear(p), alone.normalNear(p) * -1.0);
    }
}

TEST(CompositeFace, PointsAreAnsweredByThePieceOverThem) {
    const SteppedSide stepped;
    const CompositeFace face = stepped.face(1e-3);
    face.focusAt(0);
    EXPECT_EQ(face.pieceFor({-3, 0, 2}), 0U);
    EXPECT_NEAR(face.signedDistance({-3, 0, 2}), 2, 1e-12);
    // Over the ramp, and past both boundaries in one walk.
    EXPECT_EQ(face.pieceFor({4, 7, 3}), 1U);
    EXPECT_EQ(face.pieceFor({14, 0, 3}), 2U);
    EXPECT_NEAR(face.signedDistance({14, 0, 3}), 2, 1e-12);
    // The ramp's sense turns its downward normal up.
    EXPECT_GT(face.normalNear({4, 7, 3}).z(), 0.99);
    // And back from the far end.
    face.focusAt(20);
    EXPECT_EQ(face.pieceFor({-3, 0, 2}), 0U);
}

TEST(CompositeFace, TheToleranceKeepsTheCurrentPieceNearABoundary) {
    const SteppedSide stepped;
    const CompositeFace face = stepped.face(0.5);
    face.focusAt(0);
    EXPECT_NEAR(face.boundaryOffset(0, {0.4, 0, 1}), -0.4, 1e-12);
    EXPECT_EQ(face.pieceFor({0.4, 0, 1}), 0U);
    EXPECT_EQ(face.pieceFor({0.6, 0, 1}), 1U);
    face.focusAt(10);
    EXPECT_EQ(face.pieceFor({-0.4, 0, 1}), 1U);
    EXPECT_EQ(face.pieceFor({-0.6, 0, 1}), 0U);
}

TEST(CompositeFace, APinHoldsTheFocusPieceAndTheWindowLimitsTheBoundaries) {
    const SteppedSide stepped;
    const CompositeFace face = stepped.face(1e-3, 2.0);
    face.focusAt(13.5);
    face.setHint(true);
    EXPECT_EQ(face.pieceFor({-3, 0, 2}), 1U);
    face.setHint(false);
    // Focus 13.5 is within 2 of boundary 1 (at 15) but not of boundary 0 (5).
    EXPECT_EQ(face.pieceFor({-3, 0, 2}), 1U);
    EXPECT_EQ(face.pieceFor({14, 0, 3}), 2U);
    // The switch parameters choose the starting piece.
    const CompositeFace switched = stepped.face(1e-3, 0, {2, 16});
    switched.focusAt(3);
    switched.setHint(true);
    EXPECT_EQ(switched.pieceFor({-3, 0, 2}), 0U);
    switched.setHint(false);
    EXPECT_EQ(switched.pieceFor({4, 0, 2}), 1U);
}

}  // namespace
}  // namespace morvi::topology::testing
