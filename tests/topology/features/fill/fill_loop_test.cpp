#include "topology/features/fill/fill_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/features/fill/fill_test_curves.h"
#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::topology {
namespace fill_loop_test {

using fill_testing::arcAbout;
using fill_testing::cubicThrough;
using fill_testing::edgesOf;
using fill_testing::lineBetween;
using geometry::Point3;
using std::numbers::pi;

constexpr double kTolerance = 1e-6;

std::string loopFailure(const std::vector<FillEdgeRef>& edges) {
    try {
        (void)fillLoopFromEdges(edges, kTolerance);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "ok";
}

// Every piece starts bit for bit where the one before it ends.
void expectClosed(const std::vector<SplineRecord>& loop) {
    for (std::size_t i = 0; i < loop.size(); ++i) {
        EXPECT_EQ(loop[i].controlPoints.back(), loop[(i + 1) % loop.size()].controlPoints.front()) << "piece " << i;
    }
}

TEST(FillLoopTest, ConicsBecomeExactQuarterArcsAtMost) {
    struct Case {
        double sweep;
        std::size_t pieces;
    };
    for (const Case& c : {Case{pi / 2, 1}, Case{pi / 2 + 1e-6, 2}, Case{pi, 2}, Case{1.5 * pi, 3}, Case{2 * pi, 4},
                          Case{0.3, 1}}) {
        SCOPED_TRACE(c.sweep);
        const geometry::AnalyticCurve arc = arcAbout(Point3(1, 2, 3), 2.5, 0.25, 0.25 + c.sweep);
        const auto pieces = edgeCurvePieces(arc, 0.25, 0.25 + c.sweep, testing::translation(0, 0, 1));
        ASSERT_EQ(pieces.size(), c.pieces);
        for (const SplineRecord& piece : pieces) {
            ASSERT_EQ(piece.weights.size(), 3u);
            // A rational quadratic arc is the circle itself, not an approximation.
            for (int i = 0; i <= 20; ++i) {
                const Point3 p = evaluateSplineRecord(piece, i / 20.0).point;
                EXPECT_NEAR(std::hypot(p.x() - 1, p.y() - 2), 2.5, 1e-13);
                EXPECT_NEAR(p.z(), 4.0, 1e-15);
            }
        }
        const Point3 end = pieces.back().controlPoints.back();
        EXPECT_NEAR(end.x(), 1 + 2.5 * std::cos(0.25 + c.sweep), 1e-14);
        EXPECT_NEAR(end.y(), 2 + 2.5 * std::sin(0.25 + c.sweep), 1e-14);
    }
}

TEST(FillLoopTest, ClosedSingleEdgesSplitIntoPieces) {
    const geometry::AnalyticCurve circle = arcAbout(Point3(0, 0, 0), 1.0, 0.0, 2 * pi);
    const auto circleLoop = fillLoopFromEdges(edgesOf({circle}), kTolerance);
    EXPECT_EQ(circleLoop.size(), 4u);
    expectClosed(circleLoop);

    const geometry::AnalyticCurve closedSpline =
        cubicThrough({Point3(0, 0, 0), Point3(3, -1, 0), Point3(3, 4, 1), Point3(0, 0, 0)});
    const auto splineLoop = fillLoopFromEdges(edgesOf({closedSpline}), kTolerance);
    ASSERT_EQ(splineLoop.size(), 2u);
    expectClosed(splineLoop);
    EXPECT_EQ(splineLoop[0].knots.back(), 0.5);
    EXPECT_EQ(splineLoop[1].knots.front(), 0.5);
    for (const double t : {0.1, 0.3, 0.7, 0.9}) {
        const SplineRecord& half = t < 0.5 ? splineLoop[0] : splineLoop[1];
        EXPECT_NEAR((evaluateSplineRecord(half, t).point - closedSpline.pointAt(t)).length(), 0.0, 1e-14);
    }
}

TEST(FillLoopTest, TheFirstEdgeFixesStartAndDirectionWhateverTheOrderAndSenses) {
    const Point3 a(0, 0, 0), b(4, 0, 0), c(4, 3, 0), d(0, 3, 0);
    const std::vector<geometry::AnalyticCurve> curves{lineBetween(a, b), lineBetween(c, b), lineBetween(d, a),
                                                      lineBetween(c, d)};
    std::vector<FillEdgeRef> edges = edgesOf(curves);
    edges[1].sameSense = false;  // runs b to c
    const auto loop = fillLoopFromEdges(edges, kTolerance);
    ASSERT_EQ(loop.size(), 4u);
    expectClosed(loop);
    const std::vector<Point3> forward{a, b, c, d};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(loop[i].controlPoints.front(), forward[i]);

    edges[0].sameSense = false;  // now b to a: the whole loop turns
    const auto turned = fillLoopFromEdges(edges, kTolerance);
    const std::vector<Point3> backward{b, a, d, c};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(turned[i].controlPoints.front(), backward[i]);
}

TEST(FillLoopTest, NearbyEndsJoinAndTheGapCloses) {
    const Point3 a(0, 0, 0), b(4, 0, 0), c(4, 3, 0);
    for (const double gap : {0.5 * kTolerance, 2 * kTolerance}) {
        SCOPED_TRACE(gap);
        const std::vector<geometry::AnalyticCurve> curves{lineBetween(a, b), lineBetween(b, c),
                                                          lineBetween(c, Point3(gap, 0, 0))};
        if (gap < kTolerance) {
            const auto loop = fillLoopFromEdges(edgesOf(curves), kTolerance);
            expectClosed(loop);
            EXPECT_EQ(loop[2].controlPoints.back(), a);
        } else {
            EXPECT_EQ(loopFailure(edgesOf(curves)), "fill_loop_invalid: the edges do not form one closed loop");
        }
    }
}

TEST(FillLoopTest, RefusesEdgeSetsThatAreNotOneLoop) {
    const std::string notLoop = "fill_loop_invalid: the edges do not form one closed loop";
    const std::string count = "fill_loop_invalid: choose one to 256 edges forming a closed loop";
    const Point3 o(0, 0, 0);
    const std::vector<geometry::AnalyticCurve> open{lineBetween(o, Point3(1, 0, 0))};
    const std::vector<geometry::AnalyticCurve> star{lineBetween(o, Point3(1, 0, 0)), lineBetween(o, Point3(0, 1, 0)),
                                                    lineBetween(o, Point3(0, 0, 1))};
    const std::vector<geometry::AnalyticCurve> twoCircles{arcAbout(o, 1, 0, 2 * pi), arcAbout(Point3(5, 0, 0), 1, 0, 2 * pi)};
    EXPECT_EQ(loopFailure(edgesOf(open)), notLoop);
    EXPECT_EQ(loopFailure(edgesOf(star)), notLoop);
    EXPECT_EQ(loopFailure(edgesOf(twoCircles)), notLoop);
    EXPECT_EQ(loopFailure({}), count);

    // A 256-gon is accepted, a 257-gon is not.
    for (const std::size_t n : {256u, 257u}) {
        std::vector<geometry::AnalyticCurve> sides;
        for (std::size_t i = 0; i < n; ++i) {
            const double t0 = 2 * pi * static_cast<double>(i) / static_cast<double>(n);
            const double t1 = 2 * pi * static_cast<double>((i + 1) % n) / static_cast<double>(n);
            sides.push_back(lineBetween(Point3(std::cos(t0), std::sin(t0), 0), Point3(std::cos(t1), std::sin(t1), 0)));
        }
        EXPECT_EQ(loopFailure(edgesOf(sides)), n == 256 ? "ok" : count);
    }

    // 129 half circles pass the edge count but make 258 pieces: refused at
    // once, naming the piece limit, not later by the face.
    std::vector<geometry::AnalyticCurve> halves;
    for (int i = 0; i < 129; ++i) halves.push_back(arcAbout(Point3(2.0 * i + 1, 0, 0), 1, pi, 2 * pi));
    EXPECT_EQ(loopFailure(edgesOf(halves)), "fill_loop_invalid: the loop has more than 256 pieces");
}

TEST(FillLoopTest, RefusesCurvesAFillCannotFollow) {
    const geometry::CircularCurve basis(geometry::CurveId(1, 900),
                                        geometry::AxisPlacement3(Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                                                 geometry::Direction3(1, 0, 0)),
                                        1.0, {0.0, 2 * pi});
    const geometry::AnalyticCurve against =
        geometry::TrimmedCurve(geometry::CurveId(1, 901), basis, {0.0, 2 * pi}, false);
    EXPECT_EQ(loopFailure(edgesOf({against})), "fill_edge_unsupported: an edge's curve cannot bound a fill");
    const geometry::AnalyticCurve along = geometry::TrimmedCurve(geometry::CurveId(1, 902), basis, {0.0, 2 * pi}, true);
    EXPECT_EQ(loopFailure(edgesOf({along})), "ok");

    const geometry::AnalyticCurve periodic =
        geometry::BSplineCurve(geometry::CurveId(1, 903), 1,
                               {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 0)},
                               {0.0, 1.0, 2.0, 3.0}, {2, 1, 1, 2}, true, true);
    EXPECT_EQ(loopFailure(edgesOf({periodic})), "fill_edge_unsupported: a periodic spline edge cannot bound a fill");
}

}  // namespace fill_loop_test
}  // namespace morvi::topology
