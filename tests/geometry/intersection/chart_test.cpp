// Parameter rectangles, the chart record, surface bounds and the interval
// vector operations shared by the certified intersection.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/intersection/intersection_chart.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

const SurfaceId kChartSurfaceId(2, 3);

template <typename Exception, typename F>
void expectThrowWithText(F&& f, const std::string& text) {
    try {
        f();
        ADD_FAILURE() << "expected \"" << text << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST(IntersectionChart, RectangleChecks) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        PatchRectangle r;
        const char* closedText;  // nullptr: accepted
        const char* rangeText;
    };
    const Case cases[] = {
        {"ordinary", {{0, 1}, {2, 3}}, nullptr, nullptr},
        {"point", {{1, 1}, {2, 2}}, nullptr, "Curve parameter domain must be finite and increasing"},
        {"huge width", {{-1e308, 1e308}, {0, 1}}, "Invalid closed surface rectangle", "Patch parameter range overflow"},
        {"reversed",
         {{1, 0}, {0, 1}},
         "Invalid closed surface rectangle",
         "Curve parameter domain must be finite and increasing"},
        {"NaN",
         {{0, 1}, {nan, 1}},
         "Invalid closed surface rectangle",
         "Curve parameter domain must be finite and increasing"},
        {"infinite",
         {{0, inf}, {0, 1}},
         "Invalid closed surface rectangle",
         "Curve parameter domain must be finite and increasing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closedText) {
            expectThrowWithText<std::invalid_argument>([&] { requireClosedRectangle(c.r); }, c.closedText);
        } else {
            EXPECT_NO_THROW(requireClosedRectangle(c.r));
        }
        if (c.rangeText) {
            expectThrowWithText<std::invalid_argument>([&] { requirePatchRange(c.r); }, c.rangeText);
        } else {
            EXPECT_NO_THROW(requirePatchRange(c.r));
        }
    }
}

TEST(IntersectionChart, DefaultValueAndMoveLeavesNoReason) {
    SurfaceIntersectionChart chart;
    EXPECT_FALSE(chart.certified);
    EXPECT_FALSE(chart.excluded);
    EXPECT_EQ(chart.graphAxis, 0u);
    for (const PatchInterval& x : chart.box) {
        EXPECT_EQ(x.lo, 0.0);
        EXPECT_EQ(x.hi, 1.0);
    }
    chart.reason = "a reason long enough to live on the heap, not in the small buffer";
    std::vector<SurfaceIntersectionChart> list;
    list.push_back(std::move(chart));
    EXPECT_TRUE(chart.reason.empty());  // NOLINT(bugprone-use-after-move): a moved-from chart keeps no reason
    EXPECT_EQ(list[0].reason.substr(0, 8), "a reason");
    SurfaceIntersectionChart other;
    other.reason = "short";
    list[0] = std::move(other);
    EXPECT_TRUE(other.reason.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(list[0].reason, "short");
}

TEST(IntersectionChart, BoundsOfChartsAndBoxes) {
    // Two planes z = 0 and z = 0 seen from different frames: boxes meet in a flat box.
    const AnalyticSurface ground =
        PlanarSurface(kChartSurfaceId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface wall =
        PlanarSurface(kChartSurfaceId, Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    SurfaceIntersectionChart chart;
    chart.box = {PatchInterval{0, 1}, PatchInterval{0, 1}, PatchInterval{0, 1}, PatchInterval{0, 1}};
    // ground: x in [0, 1], y in [0, 1], z = 0; wall (0, u, v): x = 0, y in [0, 1], z in [0, 1].
    const BoundingBox3 common = chartSpaceBounds(ground, wall, chart);
    EXPECT_LE(common.minimum().x(), 0.0);
    EXPECT_GE(common.maximum().x(), 0.0);
    EXPECT_LT(common.maximum().x() - common.minimum().x(), 1e-300);
    EXPECT_LT(common.maximum().z() - common.minimum().z(), 1e-300);
    EXPECT_NEAR(common.maximum().y(), 1.0, 1e-15);

    // Shift the ground's patch to x in [0.5, 1]: a gap along x alone.
    chart.box[0] = {0.5, 1.0};
    expectThrowWithText<std::invalid_argument>([&] { (void)chartSpaceBounds(ground, wall, chart); },
                                               "Intersection chart has disjoint surface bounds");
    chart.box[0] = {1.0, 0.5};
    expectThrowWithText<std::invalid_argument>([&] { (void)chartSpaceBounds(ground, wall, chart); },
                                               "Invalid closed surface rectangle");

    const BoundingBox3 a = surfaceBounds(ground, {{0, 1}, {0, 1}});
    const BoundingBox3 b = surfaceBounds(ground, {{1, 2}, {0, 1}});
    const BoundingBox3 c = surfaceBounds(ground, {{1.5, 2}, {0, 1}});
    EXPECT_FALSE(boundingBoxesDisjoint(a, b));  // they overlap by the outward rounding
    EXPECT_TRUE(boundingBoxesDisjoint(a, c));
    EXPECT_TRUE(boundingBoxesDisjoint(c, a));
    const BoundingBox3 empty;
    expectThrowWithText<std::logic_error>([&] { (void)boundingBoxesDisjoint(empty, a); },
                                          "Empty bounds have no minimum");
    expectThrowWithText<std::logic_error>([&] { (void)boundingBoxesDisjoint(a, empty); },
                                          "Empty bounds have no minimum");
    expectThrowWithText<std::invalid_argument>(
        [&] {
            (void)surfaceBounds(ground, {{0, 1}, {1, 0}});
        },
        "Invalid closed surface rectangle");
}

std::vector<AnalyticSurface> oneOfEachKind() {
    const double pi = std::numbers::pi;
    const AxisPlacement3 frame(Point3(1, 2, 3), Direction3(0, 0, 1), Direction3(1, 0, 0));
    ControlNet net(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) net[i].emplace_back(i, j, (i + j) % 2);
    }
    return {
        PlanarSurface(kChartSurfaceId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
        CylindricalSurface(kChartSurfaceId, frame, 2.0, {{0, 2 * pi}, {-1, 1}}),
        ConicalSurface(kChartSurfaceId, frame, 2.0, 0.3, {{0, 2 * pi}, {-1, 1}}),
        SphericalSurface(kChartSurfaceId, frame, 2.0, {{0, 2 * pi}, {-pi / 2, pi / 2}}),
        ToroidalSurface(kChartSurfaceId, frame, 3.0, 1.0, {{0, 2 * pi}, {0, 2 * pi}}),
        BSplineSurface(kChartSurfaceId, 2, 2, net, {0, 1}, {3, 3}, {0, 1}, {3, 3}, false, false, false, false),
        RationalBSplineSurface(kChartSurfaceId, 2, 2, net, {0, 1}, {3, 3}, {0, 1}, {3, 3},
                               std::vector<std::vector<double>>(3, std::vector<double>(3, 2.0)), false, false, false,
                               false),
        RevolutionSurface(kChartSurfaceId, frame,
                          ParameterLine(ParameterPoint2(1, 0), ParameterVector2{0.5, 1}, {0, 1}),
                          {{0, 2 * pi}, {0, 1}}),
    };
}

TEST(IntersectionChart, HostileRectanglesNeverYieldAnEnclosure) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const PatchRectangle hostile[] = {
        {{nan, 0.5}, {0.1, 0.2}}, {{0.1, 0.2}, {0.1, nan}},      {{0.1, inf}, {0.1, 0.2}},
        {{0.5, 0.1}, {0.1, 0.2}}, {{-1e308, 1e308}, {0.1, 0.2}}, {{0.1, 0.2}, {-inf, 0.2}},
    };
    const std::vector<AnalyticSurface> surfaces = oneOfEachKind();
    for (const AnalyticSurface& surface : surfaces) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(surface.kind()));
        EXPECT_TRUE(hasConservativePatchAdapter(surface));
        EXPECT_NO_THROW((void)surfacePatchEnclosure(surface, {{0.1, 0.2}, {0.1, 0.2}}));
        for (const PatchRectangle& r : hostile) {
            expectThrowWithText<std::invalid_argument>([&] { (void)surfacePatchEnclosure(surface, r); },
                                                       "Invalid closed surface rectangle");
            expectThrowWithText<std::invalid_argument>([&] { (void)surfaceBounds(surface, r); },
                                                       "Invalid closed surface rectangle");
        }
        // The dispatcher itself trusts its callers, but a NaN still never passes
        // through as a number.
        for (const PatchRectangle& r : {hostile[0], hostile[1], hostile[2]}) {
            EXPECT_THROW((void)surfaceEnclosure(surface, r, true), std::exception);
        }
    }
}

TEST(IntersectionChart, IntervalVectorOperations) {
    const PatchInterval sq1 = intervalSquare({-2, 3});
    EXPECT_EQ(sq1.lo, 0.0);
    EXPECT_EQ(sq1.hi, topology::nextAbove(9.0));
    const PatchInterval sq2 = intervalSquare({2, 3});
    EXPECT_EQ(sq2.lo, topology::nextBelow(4.0));
    EXPECT_EQ(sq2.hi, topology::nextAbove(9.0));
    const PatchInterval sq3 = intervalSquare({-3, -2});
    EXPECT_EQ(sq3.lo, topology::nextBelow(4.0));
    expectThrowWithText<std::runtime_error>([] { (void)intervalSquare({0, 1e200}); }, "Patch product overflow");

    expectThrowWithText<std::invalid_argument>(
        [] {
            (void)trigonometricInterval({1, 0}, true);
        },
        "Invalid trigonometric interval");
    expectThrowWithText<std::invalid_argument>(
        [] {
            (void)trigonometricInterval({0, std::nan("")}, false);
        },
        "Invalid trigonometric interval");
    EXPECT_EQ(trigonometricInterval({-0.1, 0.1}, true).hi, 1.0);
    EXPECT_LT(trigonometricInterval({-0.1, 0.1}, false).hi, 0.1);

    // Cross and dot products enclose every product of vectors drawn from the boxes.
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> value(-3, 3);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 300; ++i) {
        IntervalVector3 a, b;
        for (int k = 0; k < 3; ++k) {
            double lo = value(rng), hi = lo + unit(rng);
            a[k] = {lo, hi};
            lo = value(rng);
            hi = lo + unit(rng) * 0.1;
            b[k] = {lo, hi};
        }
        const IntervalVector3 cross = intervalCross(a, b);
        const PatchInterval dot = intervalDot(a, b);
        for (int s = 0; s < 20; ++s) {
            long double x[3], y[3];
            for (int k = 0; k < 3; ++k) {
                x[k] = a[k].lo + (a[k].hi - a[k].lo) * unit(rng);
                y[k] = b[k].lo + (b[k].hi - b[k].lo) * unit(rng);
            }
            const long double c[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(cross[k].lo <= c[k] && c[k] <= cross[k].hi);
            const long double d = x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
            ASSERT_TRUE(dot.lo <= d && d <= dot.hi);
        }
    }
}

TEST(IntersectionChart, MidpointsNeverOverflow) {
    const double big = std::numeric_limits<double>::max();
    EXPECT_EQ(intervalMidpoint({1.0, 3.0}), 2.0);
    EXPECT_EQ(intervalMidpoint({-big, big}), 0.0);
    EXPECT_EQ(intervalMidpoint({big, big}), big);
    EXPECT_TRUE(std::isfinite(intervalMidpoint({big / 2, big})));
    EXPECT_EQ(intervalMidpoint({0.0, big}), big / 2);
}

}  // namespace
}  // namespace morvi::geometry
