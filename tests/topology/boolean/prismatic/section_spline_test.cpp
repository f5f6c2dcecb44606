// The section spline against independent oracles: the kernel's own 3-D
// B-spline curves for evaluation, exact circle arithmetic for areas, nearest
// points and ray parities, and closed-form roots and meetings.

#include "topology/boolean/prismatic/section_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "geometry/curves/rational_bspline_curve.h"

namespace morvi::topology::prismatic {
namespace {

// A quarter of the circle of radius r about the origin, from (r, 0) to
// (0, r), as a rational quadratic.
SectionSpline quarterCircle(double r) {
    return SectionSpline(2, {0, 0, 0, 1, 1, 1}, {{r, 0}, {r, r}, {0, r}}, {1, std::sqrt(0.5), 1});
}

// A half circle of radius r about the origin from (r, 0) to (-r, 0) in two
// quarters.
SectionSpline halfCircle(double r) {
    const double w = std::sqrt(0.5);
    return SectionSpline(2, {0, 0, 0, 1, 1, 2, 2, 2}, {{r, 0}, {r, r}, {0, r}, {-r, r}, {-r, 0}}, {1, w, 1, w, 1});
}

SectionSpline arch() { return SectionSpline(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}}, {}); }

// A cubic with three spans and uneven knots, bent both ways.
SectionSpline wave(std::vector<double> weights = {}) {
    return SectionSpline(3, {0, 0, 0, 0, 0.3, 0.7, 1, 1, 1, 1},
                         {{0, 0}, {0.5, 1.5}, {1.5, -1}, {2.5, 1}, {3.2, -0.4}, {4, 0.2}}, std::move(weights));
}

TEST(SectionSpline, RefusesInvalidDefinitions) {
    struct Case {
        const char* name;
        std::uint32_t degree;
        std::vector<double> knots;
        std::size_t points;
        std::vector<double> weights;
        const char* message;
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {"degree 0", 0, {0, 1, 2}, 2, {}, "Invalid section spline"},
        {"degree 16", 16, std::vector<double>(34, 0.0), 17, {}, "Invalid section spline"},
        {"no more points than the degree", 3, {0, 0, 0, 0, 1, 1, 1}, 3, {}, "Invalid section spline"},
        {"knot count", 2, {0, 0, 0, 1, 1}, 3, {}, "Invalid section spline"},
        {"weight count", 2, {0, 0, 0, 1, 1, 1}, 3, {1, 1}, "Invalid section spline"},
        {"decreasing knots", 2, {0, 0, 0.5, 0.2, 1, 1, 1}, 4, {}, "Invalid section spline knots"},
        {"empty domain", 2, {0, 0, 0, 0, 0, 0}, 3, {}, "Invalid section spline knots"},
        {"NaN knot", 2, {0, 0, 0, nan, 1, 1, 1}, 4, {}, "Invalid section spline knots"},
        {"infinite knot", 2, {0, 0, 0, 1, 1, 1, inf}, 4, {}, "Invalid section spline knots"},
        {"zero weight", 2, {0, 0, 0, 1, 1, 1}, 3, {1, 0, 1}, "Invalid section spline weight"},
        {"NaN weight", 2, {0, 0, 0, 1, 1, 1}, 3, {1, nan, 1}, "Invalid section spline weight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SectionPoint> points;
        for (std::size_t i = 0; i < c.points; ++i) points.push_back({static_cast<double>(i), 0.0});
        try {
            (void)SectionSpline(c.degree, c.knots, points, c.weights);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(SectionSpline, QuadraticArchHasItsBoundPointAndDerivative) {
    const SectionSpline spline = arch();
    EXPECT_DOUBLE_EQ(spline.derivativeBound(), 2.0 * std::sqrt(2.0));
    const SectionSample middle = spline.evaluate(0.5);
    EXPECT_DOUBLE_EQ(middle.point.x, 1.0);
    EXPECT_DOUBLE_EQ(middle.point.y, 0.5);
    EXPECT_DOUBLE_EQ(middle.derivative.x, 2.0);
    EXPECT_DOUBLE_EQ(middle.derivative.y, 0.0);
    EXPECT_EQ(spline.evaluate(-1.0).point, spline.evaluate(0.0).point);
    EXPECT_EQ(spline.evaluate(7.0).point, spline.evaluate(1.0).point);
}

// A cubic Bezier against its Bernstein form and derivative.
TEST(SectionSpline, ACubicMatchesItsBernsteinForm) {
    const std::vector<SectionPoint> p = {{0, 0}, {1, 3}, {4, 3}, {5, 0}};
    const SectionSpline spline(3, {0, 0, 0, 0, 1, 1, 1, 1}, p, {});
    for (double t : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        const double s = 1 - t;
        const double x = s * s * s * p[0].x + 3 * s * s * t * p[1].x + 3 * s * t * t * p[2].x + t * t * t * p[3].x;
        const double dy = 3 * (s * s * (p[1].y - p[0].y) + 2 * s * t * (p[2].y - p[1].y) + t * t * (p[3].y - p[2].y));
        const SectionSample sample = spline.evaluate(t);
        EXPECT_NEAR(sample.point.x, x, 1e-14) << t;
        EXPECT_NEAR(sample.derivative.y, dy, 1e-13) << t;
    }
    EXPECT_EQ(spline.evaluate(-3).point, (SectionPoint{0, 0}));
    EXPECT_NEAR(spline.derivativeBound(), 9.486832980505138, 1e-12);  // 3 |P1 - P0|
}

// The rational quarter circle: points on the unit circle, tangents across the radius.
TEST(SectionSpline, ARationalQuarterCircleStaysOnTheCircle) {
    const double w = std::sqrt(0.5);
    const SectionSpline arc(2, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {1, w, 1});
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        const SectionSample sample = arc.evaluate(t);
        EXPECT_NEAR(std::hypot(sample.point.x, sample.point.y), 1.0, 1e-15) << t;
        EXPECT_NEAR(sample.point.x * sample.derivative.x + sample.point.y * sample.derivative.y, 0.0, 1e-14) << t;
    }
    EXPECT_NEAR(arc.evaluate(0).derivative.y, 2 * w, 1e-15);
}

TEST(SectionSpline, EvaluationAgreesWithTheKernelCurves) {
    const std::vector<double> weights{1.0, 2.0, 0.5, 1.5, 0.8, 1.0};
    const SectionSpline plain = wave();
    const SectionSpline weighted = wave(weights);
    std::vector<geometry::Point3> points;
    for (const SectionPoint& p : plain.controlPoints()) points.emplace_back(p.x, p.y, 0.0);
    const geometry::BSplineCurve curve({1, 1}, 3, points, {0, 0.3, 0.7, 1}, {4, 1, 1, 4}, false, false);
    const geometry::RationalBSplineCurve rational({1, 2}, 3, points, {0, 0.3, 0.7, 1}, {4, 1, 1, 4}, weights, false,
                                                  false);
    for (int k = 0; k <= 40; ++k) {
        const double t = k / 40.0;
        SCOPED_TRACE(t);
        const geometry::CurveEvaluation e = curve.evaluate(t);
        const SectionSample s = plain.evaluate(t);
        EXPECT_NEAR(s.point.x, e.point.x(), 1e-13);
        EXPECT_NEAR(s.point.y, e.point.y(), 1e-13);
        EXPECT_NEAR(s.derivative.x, e.derivative.x(), 1e-11);
        EXPECT_NEAR(s.derivative.y, e.derivative.y(), 1e-11);
        EXPECT_LE(length(s.derivative), plain.derivativeBound());
        const geometry::CurveEvaluation r = rational.evaluate(t);
        const SectionSample w = weighted.evaluate(t);
        EXPECT_NEAR(w.point.x, r.point.x(), 1e-13);
        EXPECT_NEAR(w.point.y, r.point.y(), 1e-13);
        EXPECT_NEAR(w.derivative.x, r.derivative.x(), 1e-10);
        EXPECT_NEAR(w.derivative.y, r.derivative.y(), 1e-10);
        EXPECT_LE(length(w.derivative), weighted.derivativeBound());
    }
}

TEST(SectionSpline, BreaksListTheKnotsBetween) {
    const SectionSpline spline(2, {0, 0, 0, 0.5, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {});
    EXPECT_EQ(spline.breaks(0.2, 0.8), (std::vector<double>{0.2, 0.5, 0.8}));
    EXPECT_EQ(spline.breaks(0.0, 1.0), (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(spline.breaks(0.6, 0.9), (std::vector<double>{0.6, 0.9}));
}

TEST(SectionSpline, SegmentsTraceTheSameCurve) {
    const SectionSpline arc = arch().segment(0.25, 0.75);
    EXPECT_EQ(arc.knots(), (std::vector<double>{0.25, 0.25, 0.25, 0.75, 0.75, 0.75}));
    EXPECT_THROW((void)arch().segment(0.5, 0.5), std::invalid_argument);
    EXPECT_THROW((void)arch().segment(-0.1, 0.5), std::invalid_argument);

    struct Range {
        double a;
        double b;
    };
    for (const SectionSpline& spline : {wave(), wave({1.0, 2.0, 0.5, 1.5, 0.8, 1.0}), halfCircle(3.0)}) {
        for (const Range range : {Range{0.1, 0.9}, Range{0.3, 0.7}, Range{0.0, 0.35}, Range{0.65, 1.0}}) {
            const SectionSpline piece = spline.segment(range.a, range.b);
            EXPECT_EQ(piece.degree(), spline.degree());
            EXPECT_EQ(piece.rational(), spline.rational());
            EXPECT_DOUBLE_EQ(piece.domainStart(), range.a);
            EXPECT_DOUBLE_EQ(piece.domainEnd(), range.b);
            for (int k = 0; k <= 20; ++k) {
                const double t = range.a + (range.b - range.a) * k / 20.0;
                EXPECT_NEAR(distance(piece.evaluate(t).point, spline.evaluate(t).point), 0.0, 1e-12) << t;
            }
        }
    }
}

TEST(SectionSpline, AreaIntegralOfCircularArcsIsExact) {
    const double r = 2.5;
    // x dy - y dx along a circle about the origin is r^2 dtheta.
    EXPECT_NEAR(quarterCircle(r).areaIntegral(0.0, 1.0), r * r * std::numbers::pi / 2.0, 1e-13);
    EXPECT_NEAR(halfCircle(r).areaIntegral(0.0, 2.0), r * r * std::numbers::pi, 1e-12);
    EXPECT_NEAR(halfCircle(r).areaIntegral(2.0, 0.0), -r * r * std::numbers::pi, 1e-12);
    const SectionSpline line(2, {0, 0, 0, 1, 1, 1}, {{0, 0}, {0.5, 0}, {1, 0}}, {});
    EXPECT_DOUBLE_EQ(line.areaIntegral(0.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(wave().areaIntegral(0.2, 0.9), -wave().areaIntegral(0.9, 0.2));
}

TEST(SectionSpline, NearestParameterFindsTheFootOnACircle) {
    const SectionSpline half = halfCircle(1.0);
    for (const double angle : {0.1, 0.7, 1.3, 2.2, 3.0}) {
        const SectionPoint far{3.0 * std::cos(angle), 3.0 * std::sin(angle)};
        const double t = half.nearestParameter(2.0, 0.0, far);
        const SectionPoint foot = half.evaluate(t).point;
        // The distance is flat at its minimum: the foot is found to the
        // square root of the rounding error, the distance itself exactly.
        EXPECT_NEAR(distance(foot, far), 2.0, 1e-13) << angle;
        EXPECT_NEAR(foot.x, std::cos(angle), 1e-7) << angle;
        EXPECT_NEAR(foot.y, std::sin(angle), 1e-7) << angle;
    }
    // A point beyond the range's end snaps to that end.
    EXPECT_DOUBLE_EQ(half.nearestParameter(0.0, 1.0, {-5.0, 0.1}), 1.0);
}

TEST(SectionSpline, RayParityCountsCrossingsOfAHalfCircle) {
    const SectionSpline half = halfCircle(2.0);
    struct Case {
        SectionPoint p;
        bool odd;
    };
    // The half-line towards +x crosses the upper half circle once from a
    // point left of its right branch, twice (or never) from the left of both
    // branches, and never below or above it.
    const std::vector<Case> cases{{{0.0, 1.0}, true},  {{-3.0, 1.0}, false}, {{1.5, 1.0}, true}, {{2.5, 1.0}, false},
                                  {{0.0, 2.5}, false}, {{0.0, -0.5}, false}, {{-1.9, 0.2}, true}};
    for (const Case& c : cases) {
        const RayCrossingParity parity = half.rayCrossingParity(0.0, 2.0, c.p);
        EXPECT_TRUE(parity.ok);
        EXPECT_EQ(parity.odd, c.odd) << c.p.x << "," << c.p.y;
        EXPECT_EQ(half.rayCrossingParity(2.0, 0.0, c.p).odd, c.odd);
    }
}

TEST(SectionSpline, MeetingPairsOfCrossingAndCoincidentSplines) {
    // The arch y = x (2 - x) / 2 and the line y = 1/4 meet at x = 1 -+ 1/sqrt(2).
    const SectionSpline flat(1, {0, 0, 1, 1}, {{-1, 0.25}, {3, 0.25}}, {});
    const SplineMeetingPairs meetings = splineMeetingPairs(arch(), 0.0, 1.0, flat, 0.0, 1.0, 1e-9);
    ASSERT_TRUE(meetings.ok);
    ASSERT_EQ(meetings.pairs.size(), 2u);
    const double offsets[2] = {-1.0 / std::sqrt(2.0), 1.0 / std::sqrt(2.0)};
    for (std::size_t k = 0; k < 2; ++k) {
        const SectionPoint p = arch().evaluate(meetings.pairs[k].first).point;
        EXPECT_NEAR(p.x, 1.0 + offsets[k], 1e-9);
        EXPECT_NEAR(p.y, 0.25, 1e-9);
        EXPECT_NEAR(distance(p, flat.evaluate(meetings.pairs[k].second).point), 0.0, 1e-9);
    }
    // Reversed ranges give the same meetings.
    EXPECT_EQ(splineMeetingPairs(arch(), 1.0, 0.0, flat, 1.0, 0.0, 1e-9).pairs.size(), 2u);
    // A spline against itself runs along itself: the search gives up.
    EXPECT_FALSE(splineMeetingPairs(wave(), 0.0, 1.0, wave(), 0.0, 1.0, 1e-7).ok);
    // Apart: nothing.
    const SectionSpline high(1, {0, 0, 1, 1}, {{-1, 3}, {3, 3}}, {});
    const SplineMeetingPairs none = splineMeetingPairs(arch(), 0.0, 1.0, high, 0.0, 1.0, 1e-9);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.pairs.empty());
}

TEST(SectionSpline, BoundedRootsFindCrossingAndTouchingRoots) {
    const BoundedRoots sine = boundedRoots([](double t) { return std::sin(t); }, 0.5, 10.0, 1.0, 1e-12);
    ASSERT_TRUE(sine.ok);
    ASSERT_EQ(sine.roots.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(sine.roots[k], std::numbers::pi * static_cast<double>(k + 1), 1e-12);

    // (t - 0.3)^2 touches zero without changing sign.
    const BoundedRoots touching = boundedRoots([](double t) { return (t - 0.3) * (t - 0.3); }, 0.0, 1.0, 2.0, 1e-12);
    ASSERT_TRUE(touching.ok);
    ASSERT_EQ(touching.roots.size(), 1u);
    EXPECT_NEAR(touching.roots[0], 0.3, 1e-6);

    // A near miss above the tolerance is no root.
    const BoundedRoots miss = boundedRoots([](double t) { return (t - 0.3) * (t - 0.3) + 1e-6; }, 0.0, 1.0, 2.0, 1e-9);
    EXPECT_TRUE(miss.ok);
    EXPECT_TRUE(miss.roots.empty());
}

TEST(SectionSpline, CircleFractions) {
    const SectionPoint centre{1.0, -2.0};
    auto at = [&](double angle) {
        return SectionPoint{centre.x + 3.0 * std::cos(angle), centre.y + 3.0 * std::sin(angle)};
    };
    EXPECT_NEAR(sectionCircleFraction(centre, 0.0, std::numbers::pi, at(std::numbers::pi), true), 1.0, 1e-15);
    EXPECT_NEAR(sectionCircleFraction(centre, 0.0, std::numbers::pi, at(0.0), true), 0.0, 1e-15);
    EXPECT_NEAR(sectionCircleFraction(centre, 0.0, std::numbers::pi, at(std::numbers::pi / 2), false), 0.5, 1e-15);
    // Clockwise sweeps count the other way.
    EXPECT_NEAR(sectionCircleFraction(centre, std::numbers::pi, -std::numbers::pi, at(std::numbers::pi / 2), true), 0.5,
                1e-15);
    // A hair before the start of a partial arc lies just below 0; where the
    // angle wraps round at the start, only the wrap rule keeps it there.
    const double before = sectionCircleFraction(centre, 1.0, std::numbers::pi / 2, at(1.0 - 1e-11), false);
    EXPECT_LT(before, 0.0);
    EXPECT_GT(before, -1e-9);
    const double wrapped =
        sectionCircleFraction(centre, -std::numbers::pi, std::numbers::pi / 2, at(std::numbers::pi - 5e-11), true);
    EXPECT_LT(wrapped, 0.0);
    EXPECT_GT(wrapped, -1e-9);
    EXPECT_GT(
        sectionCircleFraction(centre, -std::numbers::pi, std::numbers::pi / 2, at(std::numbers::pi - 5e-11), false),
        3.9);
}

}  // namespace
}  // namespace morvi::topology::prismatic
