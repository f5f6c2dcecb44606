// Closed-form seeds of a cylinder against a cone with a parallel axis, a
// second cylinder with a crossed axis, and a ruled B-spline surface.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "geometry/intersection/cylinder_seeds.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/intersection/cover_truth.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry {
namespace {

using test::cylinderAlong;
using test::kCylinderRect;
using test::kId;
using test::kPi;
using test::kX;
using test::kY;
using test::kZ;

AnalyticSurface cone(const Direction3& axis) {
    return ConicalSurface(kId, AxisPlacement3(Point3(0, 0, 0), axis, kX), 1, 0.3, {{0, 2 * kPi}, {-1, 2}});
}

const PatchRectangle kConeRect{{0, 2 * kPi}, {-1, 2}};

using Seed = std::function<std::vector<SurfaceIntersectionChart>(const AnalyticSurface&, const PatchRectangle&,
                                                                 const AnalyticSurface&, const PatchRectangle&)>;

std::vector<SurfaceIntersectionChart> soundSeed(const Seed& seed, const AnalyticSurface& s1, const PatchRectangle& r1,
                                                const AnalyticSurface& s2, const PatchRectangle& r2) {
    const std::vector<SurfaceIntersectionChart> charts = seed(s1, r1, s2, r2);
    for (const SurfaceIntersectionChart& c : charts) test::expectChartIsSound(s1, s2, c);
    return charts;
}

const Seed kCone = [](const AnalyticSurface& a, const PatchRectangle& ra, const AnalyticSurface& b,
                      const PatchRectangle& rb) { return seedConeCylinderCharts(a, ra, b, rb); };
const Seed kCrossed = [](const AnalyticSurface& a, const PatchRectangle& ra, const AnalyticSurface& b,
                         const PatchRectangle& rb) { return seedCrossedCylinderCharts(a, ra, b, rb); };
const Seed kRuled = [](const AnalyticSurface& a, const PatchRectangle& ra, const AnalyticSurface& b,
                       const PatchRectangle& rb) { return seedRuledSplineCylinderCharts(a, ra, b, rb); };

// A ruled sheet from the rail (x, -2, z(x)) to (x, 2, z(x)), degree 1 across,
// degree 2 with knots 0, 0.5, 1 along the rail.
AnalyticSurface ruledSheet(bool rulingInU) {
    const double rail[4][2] = {{-2, 0.3}, {-0.5, -0.4}, {0.7, 0.5}, {2, -0.2}};
    ControlNet net;
    if (rulingInU) {
        net.resize(2);
        for (int i = 0; i < 2; ++i) {
            for (const auto& p : rail) net[i].emplace_back(p[0], i == 0 ? -2.0 : 2.0, p[1]);
        }
        return BSplineSurface(kId, 1, 2, net, {0, 1}, {2, 2}, {0, 0.5, 1}, {3, 1, 3}, false, false, false, false);
    }
    for (const auto& p : rail) net.push_back({Point3(p[0], -2, p[1]), Point3(p[0], 2, p[1])});
    return BSplineSurface(kId, 2, 1, net, {0, 0.5, 1}, {3, 1, 3}, {0, 1}, {2, 2}, false, false, false, false);
}

TEST(CylinderSeeds, RevisionGatesAndUnhandledPairs) {
    const AnalyticSurface c = cylinderAlong(Point3(0.8, 0, 0), kZ, kX, 1);
    const AnalyticSurface thin = cylinderAlong(Point3(0, 0, 0), kX, kY, 0.5);
    const AnalyticSurface sheet = ruledSheet(true);
    const AnalyticSurface along = cylinderAlong(Point3(0, 0, 0), kY, kZ, 1);
    {
        const topology::GeometryRevisionScope revision(17);
        EXPECT_TRUE(kCone(cone(kZ), kConeRect, c, kCylinderRect).empty());
        EXPECT_TRUE(kCrossed(c, kCylinderRect, thin, kCylinderRect).empty());
    }
    {
        const topology::GeometryRevisionScope revision(21);
        EXPECT_TRUE(kRuled(sheet, {{0, 1}, {0, 1}}, cylinderAlong(Point3(0, 0, 0), kX, kY, 1), kCylinderRect).empty());
    }
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    // Axes 1e-6 apart in direction: no cone seed.
    EXPECT_TRUE(kCone(cone(Direction3(1e-6, 0, 1)), kConeRect, c, kCylinderRect).empty());
    // Nearly parallel cylinders, and equal cylinders through one point.
    EXPECT_TRUE(kCrossed(c, kCylinderRect, cylinderAlong(Point3(0, 0, 0), Direction3(1e-4, 0, 1), kX, 1), kCylinderRect)
                    .empty());
    EXPECT_TRUE(kCrossed(cylinderAlong(Point3(0, 0, 0), kZ, kX, 1), kCylinderRect,
                         cylinderAlong(Point3(0, 0, 0), kX, kY, 1), kCylinderRect)
                    .empty());
    EXPECT_TRUE(kCrossed(cone(kZ), kConeRect, thin, kCylinderRect).empty());
    // Rulings parallel to the axis of the cylinder (the sheet's rulings run along y).
    EXPECT_TRUE(kRuled(sheet, {{0, 1}, {0, 1}}, along, kCylinderRect).empty());
    // A rational surface is never ruled here.
    ControlNet net{{Point3(-2, -2, 0), Point3(-2, 2, 0)}, {Point3(2, -2, 0), Point3(2, 2, 0)}};
    const AnalyticSurface rational = RationalBSplineSurface(kId, 1, 1, net, {0, 1}, {2, 2}, {0, 1}, {2, 2},
                                                            {{1, 1}, {1, 1}}, false, false, false, false);
    EXPECT_TRUE(kRuled(rational, {{0, 1}, {0, 1}}, cylinderAlong(Point3(0, 0, 0), kX, kY, 1), kCylinderRect).empty());
}

TEST(CylinderSeeds, ConeAndCylinderGraphsOverTheConeAngle) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    // Coaxial: the circle where the cone's radius is the cylinder's.
    const AnalyticSurface coaxial = cylinderAlong(Point3(0, 0, 0), kZ, kX, 1.3);
    const std::vector<SurfaceIntersectionChart> circle = soundSeed(kCone, cone(kZ), kConeRect, coaxial, kCylinderRect);
    ASSERT_FALSE(circle.empty());
    const double v = 0.3 / std::sin(0.3);
    for (const SurfaceIntersectionChart& c : circle) {
        EXPECT_EQ(c.graphAxis, 0u);
        EXPECT_LE(c.box[1].lo, v);
        EXPECT_GE(c.box[1].hi, v);
    }
    // Off axis, and with the cone second: graph axis 2, boxes swapped.
    const AnalyticSurface offset = cylinderAlong(Point3(0.8, 0, 0), kZ, kX, 1);
    const std::vector<SurfaceIntersectionChart> first = soundSeed(kCone, cone(kZ), kConeRect, offset, kCylinderRect);
    const std::vector<SurfaceIntersectionChart> second = soundSeed(kCone, offset, kCylinderRect, cone(kZ), kConeRect);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second[i].graphAxis, 2u);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(second[i].box[k].lo, first[i].box[(k + 2) % 4].lo);
    }
    // A cylinder that misses the cone gives nothing.
    EXPECT_TRUE(kCone(cone(kZ), kConeRect, cylinderAlong(Point3(9, 0, 0), kZ, kX, 1), kCylinderRect).empty());
}

TEST(CylinderSeeds, CrossedCylindersGiveBothFamilies) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface thick = cylinderAlong(Point3(0, 0, 0), kZ, kX, 2);
    const AnalyticSurface thin = cylinderAlong(Point3(0, 0, 0), kX, kY, 1);
    const std::vector<SurfaceIntersectionChart> charts = soundSeed(kCrossed, thick, kCylinderRect, thin, kCylinderRect);
    std::set<std::uint32_t> axes;
    for (const SurfaceIntersectionChart& c : charts) axes.insert(c.graphAxis);
    EXPECT_EQ(axes, (std::set<std::uint32_t>{0, 2}));
    // Equal radii with axes a little apart are handled.
    const AnalyticSurface skew = cylinderAlong(Point3(0, 0.2, 0), kX, kY, 2);
    EXPECT_FALSE(soundSeed(kCrossed, thick, kCylinderRect, skew, kCylinderRect).empty());
}

TEST(CylinderSeeds, RuledSplineGraphsOverTheRail) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface tube = cylinderAlong(Point3(0, 0, 0), kX, kY, 1);
    for (bool inU : {true, false}) {
        SCOPED_TRACE(inU ? "ruled in u" : "ruled in v");
        const AnalyticSurface sheet = ruledSheet(inU);
        const PatchRectangle unit{{0, 1}, {0, 1}};
        const std::vector<SurfaceIntersectionChart> first = soundSeed(kRuled, sheet, unit, tube, kCylinderRect);
        ASSERT_FALSE(first.empty());
        for (const SurfaceIntersectionChart& c : first) {
            EXPECT_EQ(c.graphAxis, inU ? 1u : 0u);
            const PatchInterval& rail = c.box[inU ? 1 : 0];
            EXPECT_FALSE(rail.lo < 0.5 && 0.5 < rail.hi) << "a chart straddles the rail's knot";
        }
        const std::vector<SurfaceIntersectionChart> second = soundSeed(kRuled, tube, kCylinderRect, sheet, unit);
        ASSERT_EQ(second.size(), first.size());
        for (const SurfaceIntersectionChart& c : second) EXPECT_EQ(c.graphAxis, inU ? 3u : 2u);
    }
}

}  // namespace
}  // namespace morvi::geometry
