#include "topology/prismatic/section_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace morvi::topology::prismatic {
namespace {

std::string refusal(std::uint32_t degree, std::vector<double> knots, std::vector<SectionPoint> controls,
                    std::vector<double> weights) {
    try {
        SectionSpline spline(degree, std::move(knots), std::move(controls), std::move(weights));
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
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

TEST(SectionSpline, InconsistentDataIsRefused) {
    EXPECT_EQ(refusal(0, {0, 1}, {{0, 0}}, {}), "Invalid section spline");
    EXPECT_EQ(refusal(1, {0, 0, 1}, {{0, 0}, {1, 1}}, {}), "Invalid section spline");
    EXPECT_EQ(refusal(1, {0, 1, 0, 1}, {{0, 0}, {1, 1}}, {}), "Invalid section spline knots");
    EXPECT_EQ(refusal(1, {0, 0, 0, 0}, {{0, 0}, {1, 1}}, {}), "Invalid section spline knots");
    EXPECT_EQ(refusal(1, {0, 0, 1, 1}, {{0, 0}, {1, 1}}, {1, -1}), "Invalid section spline weight");
    EXPECT_EQ(refusal(1, {0, 0, 1, 1}, {{0, 0}, {1, 1}}, {1}), "Invalid section spline");
}

}  // namespace
}  // namespace morvi::topology::prismatic
