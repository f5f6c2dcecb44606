// Developed loop polygons: unrolled angles across seams, the orientation
// flag, signed areas against the exact developed area, and the per-kind
// coordinates against the surfaces' own functions.

#include "display/tessellation/loop_development.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/toroidal_surface.h"

#include "tests/display/display_test_support.h"

namespace morvi::display {
namespace {

using testing::errorOf;
using testing::kPi;

using geometry::Direction3;
using geometry::Point3;

geometry::AxisPlacement3 tilted(Point3 origin) {
    return geometry::AxisPlacement3(origin, Direction3(1.0, 2.0, 2.0), Direction3(2.0, -1.0, 0.0));
}

double developedArea(const std::vector<Point2>& polygon) {
    double twice = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point2& a = polygon[i];
        const Point2& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2.0;
}

TEST(LoopDevelopmentTest, CylinderCircleUnrollsContinuouslyAcrossTheSeam) {
    // Axis-aligned, so that the angle of the first point is exactly 0 rather
    // than a rounding below a full turn.
    const geometry::AxisPlacement3 upright(Point3(1, 2, 3), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const geometry::CylindricalSurface cylinder({1, 1}, upright, 2.0, {{0.0, 2.0 * kPi}, {-5.0, 5.0}});
    std::vector<Point3> circle;
    const double heights[] = {0.5, 1.0, -1.5, 2.0};
    for (int k = 0; k < 4; ++k) circle.push_back(cylinder.evaluatePeriodic(k * kPi / 2.0, heights[k]).point);
    const std::vector<Point2> polygon = developLoop(circle, cylinder, true);
    ASSERT_EQ(polygon.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(polygon[k].x, k * kPi, 1e-13) << k;
        EXPECT_NEAR(polygon[k].y, heights[k], 1e-13) << k;
    }
    const std::vector<Point2> mirrored = developLoop(circle, cylinder, false);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(mirrored[k].x, polygon[k].x);
        EXPECT_EQ(mirrored[k].y, -polygon[k].y);
    }

    const geometry::CylindricalSurface shifted({1, 2}, upright, 2.0, {{kPi, 3.0 * kPi}, {-5.0, 5.0}});
    const auto first = developLoop({cylinder.evaluatePeriodic(0.5 * kPi, 0.0).point}, shifted, true);
    EXPECT_NEAR(first[0].x, 2.5 * kPi * 2.0, 1e-13);
    EXPECT_TRUE(developLoop({}, shifted, true).empty());
}

TEST(LoopDevelopmentTest, CylinderPatchAreaIsRadiusTimesSweepTimesHeightAndFlips) {
    const double radius = 3.0;
    const geometry::CylindricalSurface cylinder({1, 1}, tilted({-1, 0, 2}), radius, {{0.0, 2.0 * kPi}, {-5.0, 5.0}});
    // A patch straddling the seam: angles 5.5 .. 5.5 + 1.4, heights -1 .. 1.5.
    const double start = 5.5;
    const double sweep = 1.4;
    const double low = -1.0;
    const double high = 1.5;
    std::vector<Point3> loop;
    for (int i = 0; i <= 20; ++i) loop.push_back(cylinder.evaluatePeriodic(start + sweep * i / 20.0, low).point);
    for (int i = 20; i >= 0; --i) loop.push_back(cylinder.evaluatePeriodic(start + sweep * i / 20.0, high).point);
    const double expected = radius * sweep * (high - low);
    EXPECT_NEAR(developedArea(developLoop(loop, cylinder, true)), expected, 1e-12 * expected);
    EXPECT_NEAR(developedArea(developLoop(loop, cylinder, false)), -expected, 1e-12 * expected);
}

TEST(LoopDevelopmentTest, TorusTubeAngleUnrollsLikeTheMainAngle) {
    const geometry::ToroidalSurface torus({1, 3}, tilted({0, 0, 0}), 5.0, 1.5, {{0.0, 2.0 * kPi}, {0.0, 2.0 * kPi}});
    std::vector<Point3> ring;
    for (int k = 0; k < 12; ++k) ring.push_back(torus.evaluatePeriodic(0.3, 4.0 + k * kPi / 6.0).point);
    const std::vector<Point2> polygon = developLoop(ring, torus, true);
    for (int k = 0; k < 12; ++k) {
        EXPECT_NEAR(polygon[k].x, 0.3 * 5.0, 1e-12);
        EXPECT_NEAR(polygon[k].y, (4.0 + k * kPi / 6.0) * 1.5, 1e-12) << k;
    }
}

TEST(LoopDevelopmentTest, SphereUsesLatitudeTimesRadius) {
    const geometry::SphericalSurface sphere({1, 4}, tilted({1, 1, 1}), 2.0, {{0.0, 2.0 * kPi}, {-kPi / 2, kPi / 2}});
    const std::vector<Point2> polygon = developLoop(
        {sphere.evaluatePeriodic(1.0, 0.4).point, sphere.evaluatePeriodic(2.0, -0.3).point}, sphere, false);
    EXPECT_NEAR(polygon[0].x, 2.0, 1e-13);
    EXPECT_NEAR(polygon[0].y, -0.8, 1e-13);
    EXPECT_NEAR(polygon[1].x, 4.0, 1e-13);
    EXPECT_NEAR(polygon[1].y, 0.6, 1e-13);
}

TEST(LoopDevelopmentTest, PlaneUsesItsPlacementAndRefusesOverflow) {
    const geometry::PlanarSurface plane({1, 5}, Point3(1, 2, 3), Direction3(0, 0, 1), Direction3(0, 1, 0));
    const std::vector<Point2> polygon = developLoop({Point3(1, 5, 9), Point3(-1, 2, 3)}, plane, false);
    const geometry::AxisPlacement3& frame = plane.placement();
    const auto expectCoordinates = [&](const Point3& p, const Point2& q) {
        EXPECT_NEAR(q.x, geometry::dot(p - frame.origin(), frame.xDirection()), 1e-15);
        EXPECT_NEAR(q.y, -geometry::dot(p - frame.origin(), frame.yDirection()), 1e-15);
    };
    expectCoordinates(Point3(1, 5, 9), polygon[0]);
    expectCoordinates(Point3(-1, 2, 3), polygon[1]);
    const geometry::PlanarSurface far({1, 6}, Point3(-1.7e308, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    try {
        (void)developLoop({Point3(1.7e308, 0, 0)}, far, true);
        ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Geometry coordinates must be finite");
    }
}

TEST(LoopDevelopmentTest, SplineProjectsEachPoint) {
    geometry::ControlNet net;
    for (int i = 0; i < 3; ++i) {
        std::vector<Point3> row;
        for (int j = 0; j < 3; ++j) row.push_back({1.0 * i, 1.0 * j, 0.2 * (i - 1) * (j - 1)});
        net.push_back(row);
    }
    const geometry::BSplineSurface patch({1, 7}, 2, 2, net, {0, 1}, {3, 3}, {0, 1}, {3, 3}, false, false, false,
                                         false);
    const Point3 onSurface = patch.derivatives(0.3, 0.7).point;
    const std::vector<Point2> polygon = developLoop({onSurface}, patch, false);
    EXPECT_NEAR(polygon[0].x, 0.3, 1e-9);
    EXPECT_NEAR(polygon[0].y, -0.7, 1e-9);
}

}  // namespace
}  // namespace morvi::display
