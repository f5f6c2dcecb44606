#include "geometry/curves/analytic_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using std::numbers::pi;
using test::expectNear;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const CurveId curveId(1, 1);

AxisPlacement3 standardFrame() { return AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)); }

AxisPlacement3 skewFrame() { return AxisPlacement3(Point3(1, -2, 3), Direction3(1, 1, 2), Direction3(0, 1, 0)); }

TEST(CircularCurveTest, PointAndDerivativeAtAnglesMatchTheParametricFormula) {
    const AxisPlacement3 frame = skewFrame();
    const CircularCurve circle(curveId, frame, 2.5, {-pi, pi});
    const Vector3 x = frame.xDirection();
    const Vector3 y = frame.yDirection();
    for (double t : {-pi, -2.0, -0.3, 0.0, 0.7, pi / 2, 3.0, pi}) {
        const CurveEvaluation e = circle.evaluate(t);
        const Point3 expected = frame.origin() + x * (2.5 * std::cos(t)) + y * (2.5 * std::sin(t));
        expectNear(e.point, expected.x(), expected.y(), expected.z(), 1e-14);
        const Vector3 tangent = x * (-2.5 * std::sin(t)) + y * (2.5 * std::cos(t));
        expectNear(e.derivative, tangent.x(), tangent.y(), tangent.z(), 1e-14);
        EXPECT_NEAR(test::distance(e.point, frame.origin()), 2.5, 1e-14);
    }
    const CurveEvaluation quarter = CircularCurve(curveId, standardFrame(), 2, {0, 2 * pi}).evaluate(pi / 2);
    expectNear(quarter.point, 0, 2, 0, 1e-15);
    expectNear(quarter.derivative, -2, 0, 0, 1e-15);
}

TEST(EllipticalCurveTest, DerivativeMatchesFiniteDifferences) {
    const EllipticalCurve ellipse(curveId, skewFrame(), 4, 1.5, {0, 2 * pi});
    const double h = 1e-6;
    for (double t : {0.1, 1.0, 2.5, 4.0, 6.0}) {
        const Vector3 numeric = (ellipse.evaluate(t + h).point - ellipse.evaluate(t - h).point) / (2 * h);
        const Vector3 analytic = ellipse.evaluate(t).derivative;
        EXPECT_LT((numeric - analytic).length(), 1e-8 * 4);
    }
}

TEST(AnalyticCurveTest, ConstructorsCheckInOrder) {
    const AxisPlacement3 frame = standardFrame();
    const Point3 origin(0, 0, 0);
    const Direction3 x(1, 0, 0);
    const char* badId = "Curve ID must be valid";
    const char* badDomain = "Curve parameter domain must be finite and increasing";
    const char* period = "Periodic analytic curve domain cannot exceed one period";
    EXPECT_THROW_TEXT(StraightLineCurve(CurveId(1, 0), origin, x, {1, 1}), std::invalid_argument, badId);
    EXPECT_THROW_TEXT(StraightLineCurve(curveId, origin, x, {1, 1}), std::invalid_argument, badDomain);
    EXPECT_THROW_TEXT(StraightLineCurve(curveId, origin, x, {nan, 1}), std::invalid_argument, badDomain);
    EXPECT_THROW_TEXT(StraightLineCurve(curveId, origin, x, {0, INFINITY}), std::invalid_argument, badDomain);
    EXPECT_THROW_TEXT(CircularCurve(curveId, frame, 1, {0, 2 * pi + 2e-12}), std::invalid_argument, period);
    EXPECT_NO_THROW(CircularCurve(curveId, frame, 1, {0, 2 * pi}));
    EXPECT_NO_THROW(CircularCurve(curveId, frame, 1, {-pi, pi}));
    EXPECT_THROW_TEXT(CircularCurve(curveId, frame, 0, {0, 1}), std::invalid_argument,
                      "Circle radius must be finite and positive");
    EXPECT_THROW_TEXT(CircularCurve(curveId, frame, nan, {0, 1}), std::invalid_argument,
                      "Circle radius must be finite and positive");
    // The period is checked before the radius.
    EXPECT_THROW_TEXT(CircularCurve(curveId, frame, -1, {0, 7}), std::invalid_argument, period);
    EXPECT_THROW_TEXT(EllipticalCurve(curveId, frame, 1, 0, {0, 1}), std::invalid_argument,
                      "Ellipse semi-axes must be finite and positive");
    EXPECT_THROW_TEXT(EllipticalCurve(curveId, frame, INFINITY, 1, {0, 1}), std::invalid_argument,
                      "Ellipse semi-axes must be finite and positive");
}

TEST(AnalyticCurveTest, DomainChecksOfEvaluation) {
    const CircularCurve halfCircle(curveId, standardFrame(), 2, {0, pi});
    const char* outside = "Curve parameter is outside its domain";
    EXPECT_THROW_TEXT(halfCircle.evaluate(3 * pi / 2), std::out_of_range, outside);
    EXPECT_THROW_TEXT(halfCircle.evaluate(nan), std::out_of_range, outside);
    EXPECT_THROW_TEXT(halfCircle.evaluateAtAngle(nan), std::invalid_argument, "Curve parameter must be finite");
    expectNear(halfCircle.evaluateAtAngle(3 * pi / 2).point, 0, -2, 0, 1e-15);

    const StraightLineCurve line(curveId, Point3(1, 1, 1), Direction3(0, 3, 4), {-5, 5});
    expectNear(line.evaluate(5).point, 1, 4, 5, 1e-15);
    expectNear(line.evaluate(-5).derivative, 0, 0.6, 0.8, 1e-15);
    EXPECT_THROW_TEXT(line.evaluate(5.000001), std::out_of_range, outside);
}

TEST(TrimmedCurveTest, ReversedTrimReadsTheBasisBackwards) {
    const CircularCurve circle(curveId, standardFrame(), 1, {0, 2 * pi});
    const TrimmedCurve reversed(CurveId(1, 2), circle, {0, pi / 2}, false);
    const CurveEvaluation atStart = reversed.evaluate(0);
    const CurveEvaluation basisEnd = circle.evaluate(pi / 2);
    expectNear(atStart.point, basisEnd.point.x(), basisEnd.point.y(), basisEnd.point.z(), 0);
    expectNear(atStart.derivative, -basisEnd.derivative.x(), -basisEnd.derivative.y(), -basisEnd.derivative.z(), 0);
    EXPECT_THROW_TEXT(reversed.evaluate(pi), std::out_of_range, "Curve parameter is outside its trim domain");
    EXPECT_THROW_TEXT(reversed.evaluate(nan), std::out_of_range, "Curve parameter is outside its trim domain");

    // A circle trim may lie off the circle's own domain; evaluation uses the angle.
    const CircularCurve arc(curveId, standardFrame(), 1, {0, 1});
    const TrimmedCurve shifted(CurveId(1, 3), arc, {5, 6}, true);
    expectNear(shifted.evaluate(5.5).point, std::cos(5.5), std::sin(5.5), 0, 1e-15);
}

TEST(TrimmedCurveTest, TrimRulesByBasisKind) {
    const StraightLineCurve line(curveId, Point3(0, 0, 0), Direction3(1, 0, 0), {0, 10});
    const char* inside = "Trimmed line domain must lie within its basis domain";
    EXPECT_THROW_TEXT(TrimmedCurve(CurveId(2, 1), line, {0, 11}, true), std::invalid_argument, inside);
    EXPECT_NO_THROW(TrimmedCurve(CurveId(2, 1), line, {0, 10}, true));

    const BSplineCurve open(curveId, 1, {Point3(0, 0, 0), Point3(1, 0, 0)}, {0, 1}, {2, 2}, false, false);
    EXPECT_THROW_TEXT(TrimmedCurve(CurveId(2, 1), open, {-0.5, 0.5}, true), std::invalid_argument, inside);

    // A periodic spline with a wide domain still may not be trimmed beyond one period.
    const BSplineCurve loop(curveId, 1, {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 0)},
                            {0, 4, 8, 10}, {2, 1, 1, 2}, true, true);
    EXPECT_THROW_TEXT(TrimmedCurve(CurveId(2, 1), loop, {0, 7}, true), std::invalid_argument,
                      "Periodic analytic curve domain cannot exceed one period");
    const TrimmedCurve piece(CurveId(2, 1), loop, {1, 6}, true);
    expectNear(piece.evaluate(6).point, 0.5, 0.5, 0, 1e-15);
    // A trim of a periodic spline may reach past its domain, but evaluation
    // there goes through the spline's own domain check.
    const TrimmedCurve overhanging(CurveId(2, 1), loop, {8, 12}, true);
    expectNear(overhanging.evaluate(9).point, 0, 0.5, 0, 1e-15);
    EXPECT_THROW_TEXT(overhanging.evaluate(11), std::out_of_range, "Curve parameter is outside its domain");

    EXPECT_THROW_TEXT(TrimmedCurve(CurveId(0, 1), line, {0, 1}, true), std::invalid_argument, "Curve ID must be valid");
    EXPECT_THROW_TEXT(TrimmedCurve(curveId, line, {2, 1}, true), std::invalid_argument,
                      "Curve parameter domain must be finite and increasing");
}

TEST(AnalyticCurveTest, VariantReportsKindDomainAndDispatches) {
    const CircularCurve circle(curveId, standardFrame(), 2, {0, pi});
    const BSplineCurve spline(CurveId(1, 4), 1, {Point3(0, 0, 0), Point3(10, 0, 0)}, {0, 1}, {2, 2}, false, false);
    const RationalBSplineCurve rational(CurveId(1, 5), 1, {Point3(0, 0, 0), Point3(10, 0, 0)}, {0, 1}, {2, 2}, {1, 1},
                                        false, false);
    const TrimmedCurve trimmed(CurveId(1, 6), circle, {0.5, 1.5}, true);
    const AnalyticCurve curves[] = {
        StraightLineCurve(CurveId(1, 7), Point3(0, 0, 0), Direction3(1, 0, 0), {0, 1}),
        circle,
        EllipticalCurve(CurveId(1, 8), standardFrame(), 3, 1, {0, 1}),
        spline,
        rational,
        trimmed,
    };
    for (std::size_t k = 0; k < std::size(curves); ++k) EXPECT_EQ(static_cast<std::size_t>(curves[k].kind()), k);
    EXPECT_EQ(curves[1].id(), curveId);
    EXPECT_EQ(curves[5].id(), CurveId(1, 6));
    EXPECT_EQ(curves[5].domain(), (ParameterDomain{0.5, 1.5}));
    EXPECT_EQ(curves[3].domain(), (ParameterDomain{0, 1}));
    expectNear(curves[3].pointAt(0.25), 2.5, 0, 0, 1e-15);
    expectNear(curves[4].evaluate(0.25).derivative, 10, 0, 0, 1e-13);
    EXPECT_THROW_TEXT(curves[2].pointAt(2), std::out_of_range, "Curve parameter is outside its domain");
}

}  // namespace
}  // namespace morvi::geometry
