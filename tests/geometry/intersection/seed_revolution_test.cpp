// Revolution forms and the closed-form charts of a plane meeting a surface
// of revolution whose axis is parallel to it.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/intersection/revolution_form.h"
#include "geometry/intersection/revolution_plane_seed.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/intersection/cover_truth.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry {
namespace {

using test::kId;
using test::kPi;
using test::kX;
using test::kY;
using test::kZ;
using test::kZAxis;
using test::vase;

AnalyticSurface cylinder(double radius) { return CylindricalSurface(kId, kZAxis, radius, {{0, 2 * kPi}, {-2, 2}}); }

TEST(RevolutionForm, RadiusAndPointAgreeWithEachKind) {
    EXPECT_FALSE(revolution(PlanarSurface(kId, Point3(0, 0, 0), kZ, kX)));
    ControlNet net{{Point3(0, 0, 0), Point3(0, 1, 0)}, {Point3(1, 0, 0), Point3(1, 1, 0)}};
    EXPECT_FALSE(
        revolution(BSplineSurface(kId, 1, 1, net, {0, 1}, {2, 2}, {0, 1}, {2, 2}, false, false, false, false)));

    const std::optional<Revolution> sphere =
        revolution(SphericalSurface(kId, kZAxis, 3, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}));
    ASSERT_TRUE(sphere);
    EXPECT_NEAR(sphere->radiusAt(kPi / 2), 0, 1e-15);
    EXPECT_NEAR(sphere->radiusAt(-kPi / 2), 0, 1e-15);
    EXPECT_EQ(sphere->radiusAt(0), 3);

    const std::optional<Revolution> torus =
        revolution(ToroidalSurface(kId, kZAxis, 2, 0.5, {{0, 2 * kPi}, {0, 2 * kPi}}));
    ASSERT_TRUE(torus);
    EXPECT_DOUBLE_EQ(torus->radiusAt(0), 2.5);
    EXPECT_DOUBLE_EQ(torus->radiusAt(kPi), 1.5);

    const std::optional<Revolution> cone = revolution(ConicalSurface(kId, kZAxis, 1, 0.3, {{0, 2 * kPi}, {-1, 2}}));
    ASSERT_TRUE(cone);
    EXPECT_EQ(cone->radiusAt(0), 1);
    EXPECT_GT(cone->radiusAt(1), cone->radiusAt(0));

    // Every form's point lies at its radius from the axis.
    std::optional<Revolution> spline;
    {
        const AnalyticSurface temporary = vase();
        spline = revolution(temporary);
    }
    ASSERT_TRUE(spline) << "the form must outlive its surface";
    EXPECT_EQ(spline->profileBreaks, (std::vector<double>{0, 0.5, 1}));
    const Revolution* forms[] = {&*sphere, &*torus, &*cone, &*spline};
    for (const Revolution* form : forms) {
        for (double v : {0.1, 0.4, 0.9}) {
            const Point3 p = form->pointAt(1.3, v);
            EXPECT_NEAR(std::hypot(p.x(), p.y()), form->radiusAt(v), 1e-12);
        }
    }
}

// The seed's charts, checked one by one; also that no chart reaches outside
// the two rectangles and that every chart carries the surfaces in order.
void expectSoundSeed(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                     const PatchRectangle& r2, const std::vector<SurfaceIntersectionChart>& charts) {
    for (const SurfaceIntersectionChart& chart : charts) {
        test::expectChartIsSound(s1, s2, chart);
        const ParameterBox bounds = parameterBoxOf(r1, r2);
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(chart.box[k].lo, bounds[k].lo);
            EXPECT_LE(chart.box[k].hi, bounds[k].hi);
        }
    }
}

TEST(RevolutionPlaneSeed, RecognisesOnlyPlanesParallelToTheAxisThatCut) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const PatchRectangle plane{{-5, 5}, {-5, 5}};
    const PatchRectangle cyl{{0, 2 * kPi}, {-2, 2}};
    struct Case {
        const char* name;
        AnalyticSurface p;
    };
    const Case none[] = {
        {"perpendicular to the axis", PlanarSurface(kId, Point3(0, 0, 0.5), kZ, kX)},
        {"tangent", PlanarSurface(kId, Point3(1, 0, 0), kX, kY)},
        {"beyond the radius", PlanarSurface(kId, Point3(1.5, 0, 0), kX, kY)},
        {"tilted beyond 1e-6", PlanarSurface(kId, Point3(0.3, 0, 0), Direction3(1, 0, 2e-6), kY)},
    };
    for (const Case& c : none) {
        EXPECT_TRUE(seedRevolutionPlaneCharts(c.p, plane, cylinder(1), cyl).empty()) << c.name;
    }
    // A plane through the axis meets the cylinder in its two generators.
    const AnalyticSurface through = PlanarSurface(kId, Point3(0, 0, 0), kX, kY);
    const std::vector<SurfaceIntersectionChart> lines = seedRevolutionPlaneCharts(through, plane, cylinder(1), cyl);
    ASSERT_FALSE(lines.empty());
    expectSoundSeed(through, plane, cylinder(1), cyl, lines);
    for (const SurfaceIntersectionChart& c : lines) {
        EXPECT_EQ(c.graphAxis, 3u);
        const double u = (c.box[2].lo + c.box[2].hi) / 2;
        EXPECT_NEAR(std::fabs(std::cos(u)), 0, 1e-5) << "a chart off the generators u = ±pi/2";
    }
    // Every sampled point of the two lines lies in a chart.
    const SurfaceParameterDomain p{{-5, 5}, {-5, 5}};
    const SurfaceParameterDomain c{{0, 2 * kPi}, {-2, 2}};
    SurfaceIntersectionCover asCover;
    asCover.charts = lines;
    test::expectCoverHoldsEveryRoot(asCover, test::sampledIntersection(through, p, cylinder(1), c));
}

TEST(RevolutionPlaneSeed, SphereAndSplineProfileChartsAreSoundAndSplitAtBreaks) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface sphere = SphericalSurface(kId, kZAxis, 2, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}});
    const AnalyticSurface cut = PlanarSurface(kId, Point3(0, 0.8, 0), kY, kZ);
    const PatchRectangle planeRect{{-3, 3}, {-3, 3}};
    // The latitudes kept short of the circle's turning points, where u(v) has
    // an infinite slope and no piece passes the seed's continuity test.
    const PatchRectangle sphereRect{{0, 2 * kPi}, {-0.8, 0.8}};
    const PatchRectangle wholeSphere{{0, 2 * kPi}, {-kPi / 2, kPi / 2}};
    EXPECT_TRUE(seedRevolutionPlaneCharts(sphere, wholeSphere, cut, planeRect).empty());
    const std::vector<SurfaceIntersectionChart> circle = seedRevolutionPlaneCharts(sphere, sphereRect, cut, planeRect);
    ASSERT_FALSE(circle.empty());
    for (const SurfaceIntersectionChart& c : circle) EXPECT_EQ(c.graphAxis, 1u);
    expectSoundSeed(sphere, sphereRect, cut, planeRect, circle);

    const AnalyticSurface v = vase();
    const AnalyticSurface side = PlanarSurface(kId, Point3(1.2, 0, 0), kX, kY);
    const PatchRectangle vaseRect{{0, 2 * kPi}, {0, 1}};
    const PatchRectangle sideRect{{-4, 4}, {-1, 5}};
    const std::vector<SurfaceIntersectionChart> charts = seedRevolutionPlaneCharts(side, sideRect, v, vaseRect);
    ASSERT_FALSE(charts.empty());
    expectSoundSeed(side, sideRect, v, vaseRect, charts);
    for (const SurfaceIntersectionChart& c : charts) {
        EXPECT_FALSE(c.box[3].lo < 0.5 && 0.5 < c.box[3].hi) << "a chart runs across the profile's knot";
    }

    // Swapping the surfaces swaps every box and moves the graph axis across.
    const std::vector<SurfaceIntersectionChart> swapped = seedRevolutionPlaneCharts(v, vaseRect, side, sideRect);
    ASSERT_EQ(swapped.size(), charts.size());
    for (std::size_t i = 0; i < charts.size(); ++i) {
        EXPECT_EQ(swapped[i].graphAxis, (charts[i].graphAxis + 2) % 4);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(swapped[i].box[k].lo, charts[i].box[(k + 2) % 4].lo);
            EXPECT_EQ(swapped[i].box[k].hi, charts[i].box[(k + 2) % 4].hi);
        }
    }
}

TEST(RevolutionPlaneSeed, TorusTangencyChartsFromRevision18) {
    const AnalyticSurface torus = ToroidalSurface(kId, kZAxis, 2, 0.5, {{0, 2 * kPi}, {0, 2 * kPi}});
    const AnalyticSurface cut = PlanarSurface(kId, Point3(1.8, 0, 0), kX, kY);
    const PatchRectangle planeRect{{-4, 4}, {-4, 4}};
    const PatchRectangle torusRect{{0, 2 * kPi}, {0, 2 * kPi}};
    const auto tangencyCharts = [&](std::uint32_t r) {
        const topology::GeometryRevisionScope revision(r);
        std::size_t overU = 0;
        const std::vector<SurfaceIntersectionChart> charts =
            seedRevolutionPlaneCharts(cut, planeRect, torus, torusRect);
        expectSoundSeed(cut, planeRect, torus, torusRect, charts);
        for (const SurfaceIntersectionChart& c : charts) overU += c.graphAxis == 2 ? 1 : 0;
        return overU;
    };
    EXPECT_EQ(tangencyCharts(17), 0u);
    EXPECT_GT(tangencyCharts(18), 0u);
}

// A plane through the axis of a torus whose angle round the axis starts in
// it: one meridian lies on the seam. Charts clipped at the seam would hold it
// only on their edge; it is charted across the seam, once from each end of
// the turn, so that the cover explains the cells on both sides.
TEST(RevolutionPlaneSeed, AMeridianOnATorusSeamIsChartedAcrossIt) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface torus = ToroidalSurface(kId, kZAxis, 3, 1, {{0, 2 * kPi}, {0, 2 * kPi}});
    const AnalyticSurface cut = PlanarSurface(kId, Point3(-8, 0, -2), Direction3(0, -1, 0), kX);
    const PatchRectangle planeRect{{0, 16}, {0, 4}};
    const PatchRectangle torusRect{{0, 2 * kPi}, {0, 2 * kPi}};
    const std::vector<SurfaceIntersectionChart> charts = seedRevolutionPlaneCharts(torus, torusRect, cut, planeRect);
    bool atStart = false, atEnd = false;
    for (const SurfaceIntersectionChart& c : charts) {
        test::expectChartIsSound(torus, cut, c);
        atStart = atStart || (c.box[0].lo < 0 && 0 < c.box[0].hi);
        atEnd = atEnd || (c.box[0].lo < 2 * kPi && 2 * kPi < c.box[0].hi);
    }
    EXPECT_TRUE(atStart);
    EXPECT_TRUE(atEnd);

    const SurfaceParameterDomain torusDomain{{0, 2 * kPi}, {0, 2 * kPi}};
    const SurfaceParameterDomain planeDomain{{0, 16}, {0, 4}};
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(torus, torusDomain, cut, planeDomain, {}, {});
    ASSERT_EQ(cover.status, IntersectionCoverStatus::covered) << cover.message;
    test::expectCoverHoldsEveryRoot(cover, test::sampledIntersection(torus, torusDomain, cut, planeDomain));
}

TEST(RevolutionPlaneSeed, OverflowingOffsetIsRefused) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface far = PlanarSurface(kId, Point3(1.5e308, 0, 0), kX, kY);
    const AnalyticSurface near =
        CylindricalSurface(kId, AxisPlacement3(Point3(-1.5e308, 0, 0), kZ, kX), 1, {{0, 2 * kPi}, {-2, 2}});
    EXPECT_THROW_TEXT(seedRevolutionPlaneCharts(far, {{-1, 1}, {-1, 1}}, near, {{0, 2 * kPi}, {-2, 2}}),
                      std::invalid_argument, "Geometry coordinates must be finite");
    // From revision 16 the closed form meets the overflow first; before, the
    // cylinder form prepared ahead of the seeds does.
    const SurfaceIntersectionCover cover =
        coverSurfaceIntersection(far, {{-1, 1}, {-1, 1}}, near, {{0, 2 * kPi}, {-2, 2}}, {}, {});
    EXPECT_EQ(cover.status, IntersectionCoverStatus::invalidInput) << cover.message;
    EXPECT_EQ(cover.message, "Geometry coordinates must be finite");
    const topology::GeometryRevisionScope older(15);
    const SurfaceIntersectionCover old =
        coverSurfaceIntersection(far, {{-1, 1}, {-1, 1}}, near, {{0, 2 * kPi}, {-2, 2}}, {}, {});
    EXPECT_EQ(old.status, IntersectionCoverStatus::numericalBreakdown) << old.message;
    EXPECT_TRUE(old.charts.empty());
}

}  // namespace
}  // namespace morvi::geometry
