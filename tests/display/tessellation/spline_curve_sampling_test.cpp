// Spline edge sampling: breaks at tangent corners, the chord and turn
// tolerances checked on dense evaluation and on an exact circle, the cusp
// that turns half round at every depth, and the two limits.

#include "display/tessellation/spline_curve_sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/tessellation/tessellation_settings.h"
#include "geometry/curves/bspline_curve.h"
#include "geometry/curves/rational_bspline_curve.h"
#include "geometry/primitives/segment_distance.h"
#include "geometry/primitives/vector_angle.h"

#include "tests/display/display_test_support.h"

namespace morvi::display {
namespace {

using testing::errorOf;
using testing::kPi;

using geometry::Point3;

void expectOrderedAndOnCurve(const geometry::BSplineCurve& curve, const std::vector<EdgeSample>& samples) {
    ASSERT_GE(samples.size(), 2u);
    EXPECT_EQ(samples.front().parameter, curve.domain().lower);
    EXPECT_EQ(samples.back().parameter, curve.domain().upper);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].point, curve.evaluate(samples[i].parameter).point);
        EXPECT_TRUE(i == 0 || samples[i - 1].parameter < samples[i].parameter);
    }
}

TEST(SplineCurveSamplingTest, PolylineSplinesBreakOnlyAtCorners) {
    const geometry::BSplineCurve corners({1, 1}, 1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}}, {0, 1, 2, 3},
                                         {2, 1, 1, 2}, false, false);
    const auto samples = sampleSplineCurve(corners, {0.01, 0.2});
    ASSERT_EQ(samples.size(), 4u);
    const Point3 expected[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(samples[i].point, expected[i]);
        EXPECT_EQ(samples[i].parameter, static_cast<double>(i));
    }
    const geometry::BSplineCurve straight({1, 2}, 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}, {2, 1, 2}, false,
                                          false);
    const auto ends = sampleSplineCurve(straight, {0.01, 0.2});
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].point, Point3(2, 0, 0));
}

TEST(SplineCurveSamplingTest, RandomSplinesKeepChordAndTurnOnDenseEvaluation) {
    std::mt19937_64 random(49);
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    const TessellationTolerances tolerances{0.01, 0.2};
    for (int trial = 0; trial < 12; ++trial) {
        const std::uint32_t degree = 2 + trial % 3;
        const std::size_t count = degree + 1 + trial % 5;
        std::vector<Point3> poles;
        for (std::size_t i = 0; i < count; ++i) poles.push_back({coordinate(random), coordinate(random), coordinate(random)});
        std::vector<double> knots{0.0};
        std::vector<std::uint32_t> multiplicities{degree + 1};
        for (std::size_t i = 0; i + degree + 1 < count; ++i) {
            knots.push_back(knots.back() + 0.5 + std::abs(coordinate(random)) / 5.0);
            multiplicities.push_back(1);
        }
        knots.push_back(knots.back() + 1.0);
        multiplicities.push_back(degree + 1);
        const geometry::BSplineCurve curve({1, 3}, degree, poles, knots, multiplicities, false, false);
        const auto samples = sampleSplineCurve(curve, tolerances);
        expectOrderedAndOnCurve(curve, samples);
        for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
            const double a = samples[i].parameter;
            const double b = samples[i + 1].parameter;
            const auto start = curve.evaluate(std::lerp(a, b, 1e-9));
            for (int k = 1; k < 64; ++k) {
                const auto dense = curve.evaluate(std::lerp(a, b, k / 64.0));
                EXPECT_LE(geometry::distanceToSegment(dense.point, samples[i].point, samples[i + 1].point),
                          1.1 * tolerances.chord);
                // Four pieces each within the angle.
                EXPECT_LE(geometry::angleBetween(start.derivative, dense.derivative), 4.0 * tolerances.normalAngle);
            }
        }
    }
}

TEST(SplineCurveSamplingTest, RationalQuarterCircleKeepsItsSagitta) {
    const double w = std::sqrt(0.5);
    const double radius = 7.0;
    const geometry::RationalBSplineCurve arc({1, 4}, 2, {{radius, 0, 0}, {radius, radius, 0}, {0, radius, 0}}, {0, 1},
                                             {3, 3}, {1.0, w, 1.0}, false, false);
    const TessellationTolerances tolerances{0.002, 0.3};
    const auto samples = sampleSplineCurve(arc, tolerances);
    ASSERT_GT(samples.size(), 10u);
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        EXPECT_NEAR(geometry::toVector(samples[i].point).length(), radius, 1e-12);
        const double chord = (samples[i + 1].point - samples[i].point).length();
        const double sagitta = radius - std::sqrt(radius * radius - chord * chord / 4.0);
        EXPECT_LE(sagitta, tolerances.chord * 1.0001) << i;
    }
}

TEST(SplineCurveSamplingTest, CuspIsDrawnNotRefused) {
    // (x, y) = ((t - 0.3)^3, (t - 0.3)^2): the derivative vanishes at 0.3 and
    // the tangent reverses there. Power basis to Bezier poles.
    const auto bezier = [](double a0, double a1, double a2, double a3) {
        return std::vector<double>{a0, a0 + a1 / 3.0, a0 + 2.0 * a1 / 3.0 + a2 / 3.0, a0 + a1 + a2 + a3};
    };
    const auto x = bezier(-0.027, 0.27, -0.9, 1.0);
    const auto y = bezier(0.09, -0.6, 1.0, 0.0);
    std::vector<Point3> poles;
    for (int i = 0; i < 4; ++i) poles.push_back({x[i], y[i], 0.0});
    const geometry::BSplineCurve cusp({1, 5}, 3, poles, {0, 1}, {4, 4}, false, false);
    std::vector<EdgeSample> samples;
    ASSERT_NO_THROW(samples = sampleSplineCurve(cusp, {1e-4, 0.1}));
    expectOrderedAndOnCurve(cusp, samples);
    // The sample next to the cusp is within one depth-24 span of it.
    double closest = 1.0;
    for (const auto& sample : samples) closest = std::min(closest, std::abs(sample.parameter - 0.3));
    EXPECT_LT(closest, std::ldexp(1.0, -23));
}

TEST(SplineCurveSamplingTest, LimitsThrowTheirMessages) {
    const geometry::BSplineCurve arch({1, 6}, 2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 1}, {3, 3}, false, false);
    EXPECT_EQ(errorOf([&] { (void)sampleSplineCurve(arch, {1e-30, 3.0}); }),
              "B-spline tessellation could not satisfy tolerance before its depth limit");
    // The chord needs spans of 2^-21 everywhere: 2^21 + 1 samples.
    EXPECT_EQ(errorOf([&] { (void)sampleSplineCurve(arch, {2e-13, 3.0}); }),
              "B-spline tessellation sample limit exceeded");
}

}  // namespace
}  // namespace morvi::display
