#include "geometry/pcurves/parametric_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/splines/spline_test_nets.h"

namespace morvi::geometry {
namespace {

using std::numbers::pi;

std::vector<ParameterPoint2> zigzag(std::size_t count) {
    std::vector<ParameterPoint2> points;
    for (std::size_t i = 0; i < count; ++i) points.emplace_back(static_cast<double>(i), i % 2 == 0 ? 0.0 : 1.5);
    return points;
}

// One of each kind, with non-trivial geometry.
std::vector<ParametricCurve> everyKind() {
    return {
        ParameterLine(ParameterPoint2(1, 2), {2, -1}, {-1, 3}),
        ParameterBSplineCurve(3, zigzag(6), {0, 0.4, 0.6, 1}, {4, 1, 1, 4}, false, false),
        ParameterRationalBSplineCurve(2, zigzag(5), {0, 0.5, 1}, {3, 2, 3}, {1, 2, 0.5, 3, 1}, false, false),
        ParameterCircle(ParameterPoint2(3, -1), {0, 2}, {-2, 0}, {-1, 2}),
        ParameterEllipse(ParameterPoint2(0, 1), {3, 1}, {-0.5, 2}, {0, 2 * pi}),
    };
}

TEST(ParametricCurveTest, DerivativesMatchFiniteDifferencesForEveryKind) {
    const double h = 1e-6;
    for (const ParametricCurve& curve : everyKind()) {
        const ParameterDomain d = curve.domain();
        for (double s : {0.1, 0.37, 0.55, 0.9}) {
            const double t = d.lower + s * d.width();
            const ParameterCurveEvaluation e = curve.evaluate(t);
            const ParameterPoint2 ahead = curve.evaluate(t + h).point;
            const ParameterPoint2 behind = curve.evaluate(t - h).point;
            EXPECT_NEAR((ahead.u - behind.u) / (2 * h), e.derivative.u, 2e-7) << "kind " << curve.kind() << " t " << t;
            EXPECT_NEAR((ahead.v - behind.v) / (2 * h), e.derivative.v, 2e-7) << "kind " << curve.kind() << " t " << t;
        }
    }
}

TEST(ParametricCurveTest, KindsFollowTheirFormulas) {
    const ParameterLine line(ParameterPoint2(1, 2), {2, 0}, {0, 5});
    EXPECT_EQ(line.evaluate(3).point, ParameterPoint2(7, 2));  // twice the arc length per unit
    const ParameterCircle circle(ParameterPoint2(3, -1), {0, 2}, {-2, 0}, {0, 2 * pi});
    const ParameterCurveEvaluation quarter = circle.evaluate(pi / 2);
    EXPECT_NEAR(quarter.point.u, 1, 1e-15);
    EXPECT_NEAR(quarter.point.v, -1, 1e-15);
    EXPECT_NEAR(quarter.derivative.u, 0, 1e-15);
    EXPECT_NEAR(quarter.derivative.v, -2, 1e-15);

    // The B-spline reproduces the defining recursion; its upper end is the last control.
    const ParameterBSplineCurve spline(3, zigzag(6), {0, 0.4, 0.6, 1}, {4, 1, 1, 4}, false, false);
    for (double t : {0.05, 0.4, 0.5, 0.99}) {
        double u = 0, v = 0;
        for (std::size_t i = 0; i < 6; ++i) {
            const double b = test::recursiveBasis(spline.knots(), i, 3, t);
            u += b * spline.controlPoints()[i].u;
            v += b * spline.controlPoints()[i].v;
        }
        EXPECT_NEAR(spline.evaluate(t).point.u, u, 1e-14);
        EXPECT_NEAR(spline.evaluate(t).point.v, v, 1e-14);
    }
    EXPECT_EQ(spline.evaluate(1.0).point, spline.controlPoints().back());
}

TEST(ParametricCurveTest, RationalWithEqualWeightsIsItsBSplineAndQuarterCircleIsExact) {
    const ParameterBSplineCurve plain(2, zigzag(5), {0, 0.5, 1}, {3, 2, 3}, false, false);
    const ParameterRationalBSplineCurve equal(2, zigzag(5), {0, 0.5, 1}, {3, 2, 3}, std::vector<double>(5, 4.0), false,
                                              false);
    for (double t : {0.0, 0.3, 0.5, 0.8, 1.0}) {
        EXPECT_NEAR(plain.evaluate(t).point.u, equal.evaluate(t).point.u, 1e-14);
        EXPECT_NEAR(plain.evaluate(t).point.v, equal.evaluate(t).point.v, 1e-14);
        EXPECT_NEAR(plain.evaluate(t).derivative.v, equal.evaluate(t).derivative.v, 1e-12);
    }
    const ParameterRationalBSplineCurve arc(2, {ParameterPoint2(1, 0), ParameterPoint2(1, 1), ParameterPoint2(0, 1)},
                                            {0, 1}, {3, 3}, {1, std::sqrt(0.5), 1}, false, false);
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        const ParameterPoint2 p = arc.evaluate(t).point;
        EXPECT_NEAR(std::hypot(p.u, p.v), 1.0, 1e-15);
    }
    EXPECT_EQ(arc.denominator().controlPoints()[1].v, 0.0);
    EXPECT_EQ(arc.numerator().controlPoints()[0].u, 1.0);  // the largest weight scales to 1
}

TEST(ParametricCurveTest, ConstructionRefusals) {
    struct Case {
        std::function<void()> build;
        const char* message;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {[] {
             (void)ParameterLine(ParameterPoint2(0, 0), {1, 0}, {1, 1});
         },
         "Curve parameter domain must be finite and increasing"},
        {[&] {
             (void)ParameterLine(ParameterPoint2(0, 0), {nan, 0}, {1, 1});
         },
         "Curve parameter domain must be finite and increasing"},  // the domain is checked first
        {[] {
             (void)ParameterLine(ParameterPoint2(0, 0), {1e-16, 0}, {0, 1});
         },
         "Parameter-space line direction must be finite and non-zero"},
        {[&] {
             (void)ParameterLine(ParameterPoint2(0, 0), {nan, 1}, {0, 1});
         },
         "Parameter-space line direction must be finite and non-zero"},
        {[] {
             (void)ParameterBSplineCurve(0, zigzag(3), {0, 1}, {1, 1}, false, false);
         },
         "P-curve B-spline degree must be positive and below its control count"},
        {[] {
             (void)ParameterBSplineCurve(3, zigzag(3), {0, 1}, {4, 4}, false, false);
         },
         "P-curve B-spline degree must be positive and below its control count"},
        {[] { (void)ParameterBSplineCurve(1, zigzag(2), {0}, {4}, false, false); },
         "P-curve B-spline knots and multiplicities are inconsistent"},
        {[] {
             (void)ParameterBSplineCurve(1, zigzag(2), {1, 0}, {2, 2}, false, false);
         },
         "P-curve B-spline knots must be finite and strictly increasing"},
        {[] {
             (void)ParameterBSplineCurve(1, zigzag(2), {0, 1}, {3, 1}, false, false);
         },
         "P-curve B-spline multiplicity exceeds its degree limit"},
        {[] {
             (void)ParameterBSplineCurve(1, zigzag(3), {0, 1}, {2, 2}, false, false);
         },
         "P-curve B-spline expanded knots disagree with its control count"},
        {[] {
             (void)ParameterBSplineCurve(1, zigzag(2), {0, 1}, {2, 2}, false, true);
         },
         "Periodic P-curves must also be closed"},
        {[] {
             (void)ParameterRationalBSplineCurve(1, zigzag(2), {0, 1}, {2, 2}, {}, false, false);
         },
         "Rational P-curve weights must match its controls"},
        {[] {
             (void)ParameterRationalBSplineCurve(1, zigzag(2), {0, 1}, {2, 2}, {1, 1, 1}, false, false);
         },
         "Rational P-curve weights must match its controls"},
        {[] {
             (void)ParameterRationalBSplineCurve(1, zigzag(2), {0, 1}, {2, 2}, {1, 0}, false, false);
         },
         "Rational P-curve weights must be finite and positive"},
        {[] {
             (void)ParameterRationalBSplineCurve(1, zigzag(2), {0, 1}, {2, 2}, {1e-300, 1e300}, false, false);
         },
         "Rational P-curve weight range is not representable"},
        // Weight checks come before the B-spline checks.
        {[] {
             (void)ParameterRationalBSplineCurve(5, zigzag(2), {0, 1}, {2, 2}, {1, -1}, false, false);
         },
         "Rational P-curve weights must be finite and positive"},
        {[] {
             (void)ParameterRationalBSplineCurve(5, zigzag(2), {0, 1}, {2, 2}, {1, 1}, false, false);
         },
         "P-curve B-spline degree must be positive and below its control count"},
        {[] {
             (void)ParameterCircle(ParameterPoint2(0, 0), {1, 0}, {0, 1}, {0, 2 * pi + 2e-12});
         },
         "Angular p-curve exceeds one period"},
        {[] {
             (void)ParameterCircle(ParameterPoint2(0, 0), {1, 0}, {0, 1.001}, {0, 1});
         },
         "Parametric circle requires orthogonal equal-length axes"},
        {[] {
             (void)ParameterCircle(ParameterPoint2(0, 0), {1, 0}, {1e-9, 1}, {0, 1});
         },
         "Parametric circle requires orthogonal equal-length axes"},
        {[] {
             (void)ParameterCircle(ParameterPoint2(0, 0), {0, 0}, {0, 0}, {0, 1});
         },
         "Parametric circle requires orthogonal equal-length axes"},
        {[] {
             (void)ParameterEllipse(ParameterPoint2(0, 0), {1, 0}, {2, 1e-13}, {0, 1});
         },
         "Parametric ellipse requires independent finite axes"},
        {[] {
             (void)ParameterEllipse(ParameterPoint2(0, 0), {1, 0}, {INFINITY, 1}, {0, 1});
         },
         "Parametric ellipse requires independent finite axes"},
        {[] {
             (void)ParameterEllipse(ParameterPoint2(0, 0), {1, 0}, {0, 3}, {0, 7});
         },
         "Angular p-curve exceeds one period"},
    };
    for (const Case& c : cases) EXPECT_THROW_TEXT(c.build(), std::invalid_argument, c.message);
    EXPECT_NO_THROW(ParameterCircle(ParameterPoint2(0, 0), {1, 0}, {0, 1 + 1e-13}, {0, 2 * pi}));
    EXPECT_NO_THROW(ParameterEllipse(ParameterPoint2(0, 0), {1, 0}, {0, 3}, {0, 2 * pi}));
}

TEST(ParametricCurveTest, EvaluationRefusals) {
    const std::vector<ParametricCurve> curves = everyKind();
    const char* messages[] = {"P-curve parameter is outside its domain", "P-curve parameter is outside its domain",
                              "P-curve parameter is outside its domain", "Angular p-curve parameter outside domain",
                              "Angular p-curve parameter outside domain"};
    for (std::size_t k = 0; k < curves.size(); ++k) {
        EXPECT_THROW_TEXT(curves[k].evaluate(curves[k].domain().upper + 1e-9), std::out_of_range, messages[k]);
        EXPECT_THROW_TEXT(curves[k].evaluate(std::nan("")), std::out_of_range, messages[k]);
    }
    // Weights of the smallest subnormal, halved by the basis, round to a zero denominator.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const ParameterRationalBSplineCurve vanishing(1, zigzag(4), {0, 1, 2, 3}, {2, 1, 1, 2}, {1, tiny, tiny, 1}, false,
                                                  false);
    EXPECT_THROW_TEXT(vanishing.evaluate(1.5), std::invalid_argument, "Rational P-curve denominator is not resolved");
    const ParameterRationalBSplineCurve steep(1, {ParameterPoint2(-1e308, 0), ParameterPoint2(1e308, 0)}, {0, 1},
                                              {2, 2}, {1, 1}, false, false);
    EXPECT_THROW_TEXT(steep.evaluate(0.5), std::invalid_argument, "Rational P-curve derivative is not finite");
    const ParameterLine far(ParameterPoint2(1.7e308, 0), {1e154, 0}, {0, 1e155});
    EXPECT_THROW_TEXT(far.evaluate(1e155), std::invalid_argument, "Parameter-space point must be finite");
}

TEST(ParametricCurveTest, MirrorAndTransposeMapEveryPoint) {
    for (const ParametricCurve& curve : everyKind()) {
        const ParametricCurve mirrored = curve.mirroredU(4.0);
        const ParametricCurve swapped = curve.transposed();
        EXPECT_EQ(mirrored.kind(), curve.kind());
        EXPECT_EQ(swapped.kind(), curve.kind());
        EXPECT_EQ(swapped.domain(), curve.domain());
        const ParameterDomain d = curve.domain();
        for (double s : {0.0, 0.3, 0.8, 1.0}) {
            const double t = d.lower + s * d.width();
            const ParameterCurveEvaluation e = curve.evaluate(t);
            const ParameterCurveEvaluation m = mirrored.evaluate(t);
            const ParameterCurveEvaluation w = swapped.evaluate(t);
            EXPECT_NEAR(m.point.u, 4.0 - e.point.u, 1e-13);
            EXPECT_NEAR(m.point.v, e.point.v, 1e-13);
            EXPECT_NEAR(m.derivative.u, -e.derivative.u, 1e-12);
            EXPECT_NEAR(w.point.u, e.point.v, 1e-13);
            EXPECT_NEAR(w.point.v, e.point.u, 1e-13);
            EXPECT_NEAR(w.derivative.u, e.derivative.v, 1e-12);
        }
    }
    EXPECT_THROW_TEXT(everyKind()[1].mirroredU(INFINITY), std::invalid_argument,
                      "Parameter-space point must be finite");
    // A mirrored circle runs the other way round its mirrored centre.
    const ParametricCurve circle = ParameterCircle(ParameterPoint2(1, 0), {1, 0}, {0, 1}, {0, 1});
    const ParameterCurveEvaluation start = circle.mirroredU(0).evaluate(0);
    EXPECT_EQ(start.point, ParameterPoint2(-2, 0));
    EXPECT_GT(start.derivative.v, 0);
    const ParametricCurve mirrored = circle.mirroredU(0);
    const auto& mirroredCircle = std::get<ParameterCircle>(mirrored.value());
    EXPECT_EQ(mirroredCircle.centre(), ParameterPoint2(-1, 0));
}

}  // namespace
}  // namespace morvi::geometry
