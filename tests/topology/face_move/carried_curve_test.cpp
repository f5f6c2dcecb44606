// Carried curves: points, derivatives and projections of an old edge moved
// with its face, the check that a new curve follows it, and the cached frame
// the carried-edge constraints share.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "topology/face_move/carried.h"
#include "topology/face_move/edge_curve.h"

namespace morvi::topology::face_move::testing {
namespace {

using geometry::Point3;
using geometry::Vector3;

// A quarter circle of radius 5 in z = 0 continued by half a turn each way,
// on old parameters [0, pi/2], carried up along z by its own x.
struct CountedArc {
    std::shared_ptr<int> evaluations = std::make_shared<int>(0);
    Carried carried;
};

CountedArc countedArc() {
    CountedArc arc;
    arc.carried.reach.point = [count = arc.evaluations](double t) {
        ++*count;
        return Point3(5.0 * std::cos(t), 5.0 * std::sin(t), 0.0);
    };
    arc.carried.reach.low = -std::numbers::pi;
    arc.carried.reach.high = 1.5 * std::numbers::pi;
    arc.carried.low = 0.0;
    arc.carried.high = std::numbers::pi / 2.0;
    arc.carried.shift = [](const Point3& p) { return Vector3(0.0, 0.0, 0.1 * p.x()); };
    arc.carried.side = [](const Point3&) { return Vector3(0.0, 0.0, 1.0); };
    return arc;
}

Carried carriedStraightLine(double low, double high) {
    Carried carried;
    carried.reach.point = [](double t) { return Point3(1.0 + 3.0 * t, 2.0 - 4.0 * t, 0.5); };
    carried.reach.low = low - 10.0;
    carried.reach.high = high + 10.0;
    carried.low = low;
    carried.high = high;
    carried.shift = [](const Point3&) { return Vector3(0.0, 0.0, 1.5); };
    carried.side = [](const Point3&) { return Vector3(0.0, 0.0, 1.0); };
    return carried;
}

TEST(CarriedCurve, PointsAndDerivativesOfTheDisplacedCurve) {
    const Carried arc = countedArc().carried;
    for (const double t : {-2.0, 0.0, 0.7, 3.0}) {
        const Point3 expected(5.0 * std::cos(t), 5.0 * std::sin(t), 0.5 * std::cos(t));
        EXPECT_LT((arc.pointAt(t) - expected).length(), 1e-15) << t;
        const Vector3 slope(-5.0 * std::sin(t), 5.0 * std::cos(t), -0.5 * std::sin(t));
        EXPECT_LT((arc.derivativeAt(t) - slope).length(), 1e-8) << t;
    }
    // An old edge of zero length still differences over a step of 1e-15.
    Carried point = carriedStraightLine(0.0, 0.0);
    point.reach.point = [](double t) { return Point3(3.0 * t, -4.0 * t, 0.0); };
    point.shift = [](const Point3&) { return Vector3(0.0, 0.0, 0.0); };
    EXPECT_LT((point.derivativeAt(0.0) - Vector3(3.0, -4.0, 0.0)).length(), 1e-12);
}

TEST(CarriedCurve, NearestParametersStayInsideTheReach) {
    const Carried line = carriedStraightLine(0.0, 2.0);
    // From any start the line's parameter is exact after one step.
    EXPECT_NEAR(line.parameterNear(Point3(1.0 + 3.0 * 1.25, 2.0 - 4.0 * 1.25, 9.0), -4.0), 1.25, 1e-12);
    EXPECT_EQ(line.parameterNear(Point3(1.0 + 3.0 * 50.0, 2.0 - 4.0 * 50.0, 2.0), 1.0), line.reach.high);
    EXPECT_EQ(line.parameterNear(Point3(1.0 - 3.0 * 50.0, 2.0 + 4.0 * 50.0, 2.0), 1.0), line.reach.low);

    const Carried arc = countedArc().carried;
    const double t = arc.parameterNear(arc.pointAt(1.1) + Vector3(0.0, 0.0, 0.01), 0.2);
    EXPECT_NEAR(t, 1.1, 1e-3);
}

TEST(CarriedCurve, ANewCurveFollowsOnlyWhereItStaysOnTheCarriedCurve) {
    const Carried arc = countedArc().carried;
    const double tolerance = 0.01;
    EdgeCurve onArc;
    onArc.domain = {2.0, 6.0};
    // Parameterised differently from the old edge: only its points count.
    onArc.point = [&arc](double s) { return arc.pointAt((s - 2.0) / 4.0 * (std::numbers::pi / 2.0)); };
    EXPECT_TRUE(arc.follows(onArc, tolerance));
    // A bump at the quarter point only: on the curve at the middle.
    EdgeCurve bumped = onArc;
    bumped.point = [&arc](double s) {
        const double t = (s - 2.0) / 4.0 * (std::numbers::pi / 2.0);
        const double bump = std::abs(s - 3.0) < 0.5 ? 0.002 : 0.0;
        return arc.pointAt(t) + Vector3(0.0, 0.0, bump);
    };
    EXPECT_FALSE(arc.follows(bumped, tolerance));
    // Within a tenth of the tolerance is following.
    EdgeCurve close = onArc;
    close.point = [&arc](double s) { return arc.pointAt((s - 2.0) / 4.0 * (std::numbers::pi / 2.0)) + Vector3(0, 0, 0.0009); };
    EXPECT_TRUE(arc.follows(close, tolerance));
}

TEST(CarriedCurve, TheFrameIsRecomputedOnlyForANewPoint) {
    CountedArc arc = countedArc();
    CarriedFrame frame;
    frame.t = 0.5;
    const Point3 p = arc.carried.pointAt(0.8) + Vector3(0.0, 0.0, 0.3);
    const CarriedFrame& first = frameAt(arc.carried, frame, p);
    EXPECT_TRUE(first.valid);
    EXPECT_NEAR(first.t, 0.8, 1e-2);
    // The tangent, the normal (the old face's, made square to the tangent)
    // and the binormal are orthonormal.
    const Vector3 tangent = arc.carried.derivativeAt(first.t) / arc.carried.derivativeAt(first.t).length();
    EXPECT_NEAR(dot(first.normal, tangent), 0.0, 1e-12);
    EXPECT_NEAR(first.normal.length(), 1.0, 1e-12);
    EXPECT_LT((first.binormal - cross(tangent, first.normal)).length(), 1e-12);

    const int evaluations = *arc.evaluations;
    (void)frameAt(arc.carried, frame, p);
    EXPECT_EQ(*arc.evaluations, evaluations);
    const Point3 moved(p.x(), p.y(), p.z() + 1e-12);
    (void)frameAt(arc.carried, frame, moved);
    EXPECT_GT(*arc.evaluations, evaluations);
    EXPECT_EQ(frame.query, moved);
}

}  // namespace
}  // namespace morvi::topology::face_move::testing
