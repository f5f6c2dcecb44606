// Line charts of two planes.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "geometry/intersection/plane_plane_charts.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/intersection/cover_truth.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry {
namespace {

using test::kId;
using test::plane;

TEST(PlanePlaneCharts, LineChartsAndRefusals) {
    const AnalyticSurface ground = plane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface wall = plane(Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const PatchRectangle box1{{-1, 1}, {-2, 2}};
    const PatchRectangle box2{{-3, 3}, {-1, 1}};
    const auto charts = planePlaneCharts(ground, box1, wall, box2);
    ASSERT_TRUE(charts);
    ASSERT_FALSE(charts->empty());
    for (const SurfaceIntersectionChart& c : *charts) {
        test::expectChartIsSound(ground, wall, c);
        EXPECT_EQ(c.graphAxis, 1u) << "the fastest coordinate, the earlier on a tie";
    }
    SurfaceIntersectionCover cover;
    cover.charts = *charts;
    test::expectCoverHoldsEveryRoot(cover,
                                    test::sampledIntersection(ground, {{-1, 1}, {-2, 2}}, wall, {{-3, 3}, {-1, 1}}));

    // Parallel within 1e-10 rad, and not two planes: absent.
    const AnalyticSurface nearlyFlat = plane(Point3(0, 0, 1), Direction3(1e-10, 0, 1), Direction3(1, 0, 0));
    EXPECT_FALSE(planePlaneCharts(ground, box1, nearlyFlat, box2));
    const AnalyticSurface sphere = SphericalSurface(
        kId, AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 1, {{0, 6}, {-1, 1}});
    EXPECT_FALSE(planePlaneCharts(ground, box1, sphere, box2));

    // A line 1e-7 outside a box edge still meets the widened interval.
    const AnalyticSurface shifted = plane(Point3(1 + 1e-7, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const auto outside = planePlaneCharts(ground, box1, shifted, box2);
    ASSERT_TRUE(outside);
    EXPECT_FALSE(outside->empty());
    // A constant coordinate outside its widened interval: present and empty.
    const AnalyticSurface far = plane(Point3(5, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const auto none = planePlaneCharts(ground, box1, far, box2);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(PlanePlaneCharts, OverflowingOriginsAreRefused) {
    const AnalyticSurface a = plane(Point3(-1.5e308, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface b = plane(Point3(1.5e308, 0, 0), Direction3(1, 0, 1), Direction3(0, 1, 0));
    EXPECT_THROW_TEXT(planePlaneCharts(a, {{0, 1}, {0, 1}}, b, {{0, 1}, {0, 1}}), std::invalid_argument,
                      "Geometry coordinates must be finite");
}

}  // namespace
}  // namespace morvi::geometry
