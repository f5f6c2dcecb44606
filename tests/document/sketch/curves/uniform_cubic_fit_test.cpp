// The adaptive cubic fitter against curves whose shape is known exactly:
// polynomials it must reproduce, smooth curves whose error it must bound on
// dense samples and reduce at the fourth power of the span count, corners
// and jumps it must recognise, and its argument checks.

#include "document/sketch/curves/uniform_cubic_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using testing::failureText;
constexpr double fitTestPi = std::numbers::pi;

double curvePointGap(const CurvePoint& a, const CurvePoint& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The largest distance between the fit and the curve on 10^4 + 1 evenly
// spaced parameters.
double denseFitError(const CurvePointFunction& curve, const UniformCubicSplineFit& fit) {
    const std::size_t spans = fit.controlPoints.size() - 3;
    double worst = 0.0;
    for (int k = 0; k <= 10000; ++k) {
        const double u = k / 10000.0;
        worst = std::max(worst, curvePointGap(uniformCubicPoint(fit.controlPoints, spans, u), curve(u)));
    }
    return worst;
}

TEST(UniformCubicFitTest, BasisValuesAtTheKnots) {
    const std::size_t n = 16;
    const auto expectBasis = [&](std::size_t span, double x, std::array<double, 4> expected) {
        const std::array<double, 4> basis = uniformCubicBasis(span, x, n);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(basis[k], expected[k], 1e-15) << span << " " << k;
    };
    expectBasis(1, 1.0, {0.25, 7.0 / 12.0, 1.0 / 6.0, 0.0});
    expectBasis(5, 5.0, {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0, 0.0});
    expectBasis(15, 15.0, {1.0 / 6.0, 7.0 / 12.0, 0.25, 0.0});
    // A partition of unity inside a span too.
    const std::array<double, 4> inside = uniformCubicBasis(0, 0.37, n);
    EXPECT_NEAR(inside[0] + inside[1] + inside[2] + inside[3], 1.0, 1e-15);
}

TEST(UniformCubicFitTest, CubicsAreReproducedAtSixteenSpans) {
    const CurvePointFunction cubic = [](double u) {
        return CurvePoint{2.0 - 3.0 * u, u * u * u - u, 4.0 * u * u + 0.5 * u * u * u};
    };
    const UniformCubicSplineFit fit = fitUniformCubicSpline(cubic, 1e-9, 16384);
    ASSERT_EQ(fit.status, 0);
    ASSERT_EQ(fit.controlPoints.size(), 19U);
    EXPECT_LT(denseFitError(cubic, fit), 1e-12);
    // The ends are the curve's own points, exactly.
    EXPECT_EQ(fit.controlPoints.front(), cubic(0.0));
    EXPECT_EQ(fit.controlPoints.back(), cubic(1.0));
}

TEST(UniformCubicFitTest, SmoothCurvesStayWithinTheToleranceOnDenseSamples) {
    const CurvePointFunction spiral = [](double u) {
        return CurvePoint{(1.0 + u) * std::cos(6.0 * fitTestPi * u), (1.0 + u) * std::sin(6.0 * fitTestPi * u),
                          2.0 * u};
    };
    const CurvePointFunction wave = [](double u) {
        return CurvePoint{10.0 * u, std::sin(20.0 * u) * std::exp(u), 0.0};
    };
    for (const double tolerance : {1e-3, 1e-5, 1e-7}) {
        for (const CurvePointFunction* curve : {&spiral, &wave}) {
            const UniformCubicSplineFit fit = fitUniformCubicSpline(*curve, tolerance, 16384);
            ASSERT_EQ(fit.status, 0) << tolerance;
            EXPECT_LE(fit.maxError, tolerance);
            EXPECT_LE(denseFitError(*curve, fit), 1.1 * tolerance) << tolerance;
        }
    }
}

TEST(UniformCubicFitTest, TheErrorFallsAtTheFourthPowerOfTheSpanCount) {
    const CurvePointFunction curve = [](double u) {
        return CurvePoint{std::cos(3.0 * u), std::sin(5.0 * u), std::exp(u)};
    };
    double previous = 0.0;
    for (std::size_t n = 16; n <= 256; n *= 2) {
        CurveSampleCache cache(curve, 1024);
        const std::vector<CurvePoint> controls = interpolateUniformCubic(cache, n);
        double worst = 0.0;
        for (int k = 0; k <= 10000; ++k)
            worst = std::max(worst, curvePointGap(uniformCubicPoint(controls, n, k / 1e4), curve(k / 1e4)));
        if (previous > 0.0) {
            const double order = std::log2(previous / worst);
            EXPECT_GT(order, 3.7) << n;
            EXPECT_LT(order, 4.3) << n;
        }
        previous = worst;
    }
}

TEST(UniformCubicFitTest, CornersJumpsAndTheSpanLimit) {
    // A corner at u = 1/3 (off every dyadic knot).
    const CurvePointFunction corner = [](double u) { return CurvePoint{u, std::fabs(u - 1.0 / 3.0), 0.0}; };
    UniformCubicSplineFit fit = fitUniformCubicSpline(corner, 1e-9, 16384);
    EXPECT_EQ(fit.status, 1);
    EXPECT_TRUE(fit.controlPoints.empty());
    EXPECT_GT(fit.maxError, 1e-9);

    const CurvePointFunction jump = [](double u) { return CurvePoint{u, u < 0.3 ? 0.0 : 1.0, 0.0}; };
    EXPECT_EQ(fitUniformCubicSpline(jump, 1e-6, 16384).status, 1);

    // Smooth, but with more wiggles than 64 spans hold.
    const CurvePointFunction wiggles = [](double u) { return CurvePoint{u, std::sin(400.0 * u), 0.0}; };
    fit = fitUniformCubicSpline(wiggles, 1e-8, 64);
    EXPECT_EQ(fit.status, 2);
    EXPECT_TRUE(fit.controlPoints.empty());
}

TEST(UniformCubicFitTest, ArgumentsAndThrowingCurves) {
    const CurvePointFunction line = [](double u) { return CurvePoint{u, 0.0, 0.0}; };
    const std::string refusal = "Curve fit needs a positive tolerance and a power-of-two span limit of at least 16";
    for (const double tolerance : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(failureText([&] { (void)fitUniformCubicSpline(line, tolerance, 16384); }), refusal);
    for (const std::size_t limit : {std::size_t{8}, std::size_t{100}, std::size_t{3000}, std::size_t{1} << 63})
        EXPECT_EQ(failureText([&] { (void)fitUniformCubicSpline(line, 1e-6, limit); }), refusal);
    EXPECT_EQ(fitUniformCubicSpline(line, 1e-6, 16).status, 0);

    // The parts of the fit refuse what does not fit their lattice or spans.
    CurveSampleCache cache(line, 16);
    EXPECT_EQ(failureText([&] { (void)cache.at(1, 3); }), "Curve samples lie on a lattice of twice the span limit");
    EXPECT_EQ(failureText([&] { (void)interpolateUniformCubic(cache, 1); }),
              "Curve interpolation needs at least two spans");
    EXPECT_EQ(failureText([&] { (void)interpolateUniformCubic(cache, 64); }),
              "Curve samples lie on a lattice of twice the span limit");
    const std::vector<CurvePoint> controls = interpolateUniformCubic(cache, 16);
    EXPECT_EQ(failureText([&] { (void)uniformCubicPoint(controls, 15, 0.5); }),
              "A uniform cubic spline of n spans has n + 3 control points");
    EXPECT_EQ(failureText([&] { (void)measureUniformCubicFit(controls, cache, 8, 1e-6); }),
              "A uniform cubic spline of n spans has n + 3 control points");

    const CurvePointFunction failing = [](double u) -> CurvePoint {
        if (u > 0.5) throw std::invalid_argument("beyond the half");
        return {u, 0.0, 0.0};
    };
    EXPECT_EQ(failureText([&] { (void)fitUniformCubicSpline(failing, 1e-6, 16384); }), "beyond the half");
}

}  // namespace
}  // namespace morvi::document
