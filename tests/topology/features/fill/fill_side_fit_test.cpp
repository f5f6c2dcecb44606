#include "topology/features/fill/fill_side_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/kernel/evaluation_cancellation.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "tests/topology/features/fill/fill_test_curves.h"
#include "topology/features/fill/fill_loop.h"

namespace morvi::topology {
namespace fill_side_fit_test {

using geometry::Point3;
using std::numbers::pi;

geometry::GeometryTolerance toleranceOf(double linear) {
    geometry::GeometryTolerance tolerance;
    tolerance.linear = linear;
    return tolerance;
}

SplineRecord linePiece(const Point3& a, const Point3& b) { return fill_testing::polygonLoop({a, b}).front(); }

std::string fitFailure(const FillSideChain& chain, const geometry::GeometryTolerance& tolerance) {
    try {
        (void)fitFillSide(chain, tolerance);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "ok";
}

std::vector<double> interiorJoints(const SplineRecord& fitted) {
    std::vector<double> joints;
    for (std::size_t i = 4; i + 4 < fitted.knots.size(); i += 3) {
        EXPECT_EQ(fitted.knots[i], fitted.knots[i + 1]);
        EXPECT_EQ(fitted.knots[i], fitted.knots[i + 2]);
        joints.push_back(fitted.knots[i]);
    }
    return joints;
}

TEST(FillSideFitTest, BreakpointsFollowArcLength) {
    const std::vector<SplineRecord> loop{linePiece(Point3(0, 0, 0), Point3(1, 0, 0)),
                                         linePiece(Point3(1, 0, 0), Point3(1, 3, 0))};
    const FillSideChain chain = fillSideChain(loop, {0, 1}, false);
    // The quadrature's weights sum to 1 only to rounding.
    ASSERT_EQ(chain.breakpoints.size(), 3u);
    EXPECT_EQ(chain.breakpoints[0], 0.0);
    EXPECT_NEAR(chain.breakpoints[1], 0.25, 1e-15);
    EXPECT_EQ(chain.breakpoints[2], 1.0);
    const FillSideChain reversed = fillSideChain(loop, {0, 1}, true);
    EXPECT_NEAR(reversed.breakpoints[1], 0.75, 1e-15);
    EXPECT_EQ(reversed.pieces.front().controlPoints.front(), Point3(1, 3, 0));

    // Gauss-Legendre on an exact quarter circle of radius 2.
    const geometry::AnalyticCurve arc = fill_testing::arcAbout(Point3(0, 0, 0), 2, 0, pi / 2);
    EXPECT_NEAR(splineRecordLength(edgeCurvePieces(arc, 0, pi / 2, geometry::Transform3::identity()).front()), pi,
                1e-9);
}

TEST(FillSideFitTest, AStraightSideIsOneSegment) {
    const std::vector<SplineRecord> loop{linePiece(Point3(0, 0, 0), Point3(3, 6, 9))};
    const SplineRecord fitted = fitFillSide(fillSideChain(loop, {0}, false), toleranceOf(1e-6));
    EXPECT_EQ(fitted.degree, 3u);
    EXPECT_EQ(fitted.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    ASSERT_EQ(fitted.controlPoints.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const Point3& p = fitted.controlPoints[static_cast<std::size_t>(i)];
        EXPECT_NEAR(p.x(), i, 1e-14);
        EXPECT_NEAR(p.y(), 2 * i, 1e-14);
        EXPECT_NEAR(p.z(), 3 * i, 1e-14);
    }
}

TEST(FillSideFitTest, ALineAndATangentArcFitWithinATenthOfTheTolerance) {
    // From (-2, -1) along y = -1 to (0, -1), then a half circle of radius 1
    // about the origin to (0, 1).
    const double tol = 1e-5;
    std::vector<SplineRecord> loop{linePiece(Point3(-2, -1, 0), Point3(0, -1, 0))};
    const geometry::AnalyticCurve arc = fill_testing::arcAbout(Point3(0, 0, 0), 1, -pi / 2, pi / 2);
    for (SplineRecord& piece : edgeCurvePieces(arc, -pi / 2, pi / 2, geometry::Transform3::identity())) {
        loop.push_back(std::move(piece));
    }
    const FillSideChain chain = fillSideChain(loop, {0, 1, 2}, false);
    EXPECT_NEAR(chain.breakpoints[1], 2 / (2 + pi), 1e-9);
    const SplineRecord fitted = fitFillSide(chain, toleranceOf(tol));
    const std::vector<double> joints = interiorJoints(fitted);
    EXPECT_NE(std::find(joints.begin(), joints.end(), chain.breakpoints[1]), joints.end());
    EXPECT_NE(std::find(joints.begin(), joints.end(), chain.breakpoints[2]), joints.end());
    EXPECT_GT(joints.size(), 2u) << "the arc needs bisection";
    EXPECT_EQ(fitted.controlPoints.front(), Point3(-2, -1, 0));
    EXPECT_EQ(fitted.controlPoints.back(), loop.back().controlPoints.back());
    // Dense samples against the exact side: the line y = -1 before the
    // first breakpoint, the unit circle after it.
    double worst = 0.0;
    for (int i = 0; i <= 4000; ++i) {
        const double u = i / 4000.0;
        const Point3 p = evaluateSplineRecord(fitted, u).point;
        const double off = u <= chain.breakpoints[1] ? std::abs(p.y() + 1) : std::abs(std::hypot(p.x(), p.y()) - 1);
        worst = std::max(worst, off);
    }
    EXPECT_LE(worst, 0.1 * tol);
}

TEST(FillSideFitTest, SplineKnotsBecomeJointsAndEmptyPiecesAreSkipped) {
    SplineRecord wavy;
    wavy.degree = 3;
    wavy.controlPoints = {Point3(0, 0, 0), Point3(1, 1, 0), Point3(2, -1, 0), Point3(3, 1, 0), Point3(4, 0, 0)};
    wavy.knots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    const SplineRecord empty = linePiece(Point3(4, 0, 0), Point3(4, 0, 0));
    const std::vector<SplineRecord> loop{wavy, empty};
    const FillSideChain chain = fillSideChain(loop, {0, 1}, false);
    EXPECT_EQ(chain.breakpoints[1], 1.0);
    const SplineRecord fitted = fitFillSide(chain, toleranceOf(1e-4));
    const std::vector<double> joints = interiorJoints(fitted);
    bool hasKnot = false;
    for (const double joint : joints) hasKnot = hasKnot || joint == 0.5;
    EXPECT_TRUE(hasKnot) << "the interior knot is a joint: the piece's parameter maps linearly";
    EXPECT_EQ(fitted.controlPoints.back(), Point3(4, 0, 0));
}

TEST(FillSideFitTest, RefusesSidesItCannotFit) {
    const std::string failed = "fill_fit_failed: a fill side could not be fitted";
    const geometry::GeometryTolerance tolerance = toleranceOf(1e-6);
    // A side that does not move.
    const std::vector<SplineRecord> still{linePiece(Point3(1, 1, 1), Point3(1, 1, 1))};
    try {
        (void)fillSideChain(still, {0}, false);
        ADD_FAILURE() << "a side of no length has no chain parameter";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), failed);
    }
    // A piece taking less than 1e-9 of its side.
    const std::vector<SplineRecord> sliver{linePiece(Point3(0, 0, 0), Point3(1, 0, 0)),
                                           linePiece(Point3(1, 0, 0), Point3(1 + 1e-10, 0, 0))};
    EXPECT_EQ(fitFailure(fillSideChain(sliver, {0, 1}, false), tolerance), failed);
    // More intervals than a side may take: a polyline of 5000 spans.
    SplineRecord polyline;
    polyline.degree = 1;
    polyline.knots = {0.0};
    for (int i = 0; i <= 5000; ++i) {
        polyline.controlPoints.emplace_back(i, i % 2, 0);
        polyline.knots.push_back(i);
    }
    polyline.knots.push_back(5000.0);
    EXPECT_EQ(fitFailure(fillSideChain({polyline}, {0}, false), tolerance), failed);

    EvaluationCancellation request;
    request.requestCancel();
    const EvaluationCancellationScope scope(&request);
    const std::vector<SplineRecord> line{linePiece(Point3(0, 0, 0), Point3(1, 0, 0))};
    EXPECT_EQ(fitFailure(fillSideChain(line, {0}, false), tolerance), "fill_cancelled: the evaluation was cancelled");
}

}  // namespace fill_side_fit_test
}  // namespace morvi::topology
