// Crossing points of intersection branches: which pairs have them, where,
// and that their branch charts are certified pieces of the true branches.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/intersection/intersection_cover.h"
#include "geometry/intersection/intersection_nodes.h"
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

AnalyticSurface torusWith(const SurfaceParameterDomain& d) {
    return ToroidalSurface(kId, AxisPlacement3(Point3(0, 0, 0), kZ, kX), 2, 0.5, d);
}

const PatchRectangle kFull{{0, 2 * kPi}, {0, 2 * kPi}};
const PatchRectangle kPlaneRect{{-4, 4}, {-4, 4}};

TEST(IntersectionNodes, PairsWithoutACrossingGiveNothing) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface torus = torusWith({{0, 2 * kPi}, {0, 2 * kPi}});
    struct Case {
        const char* name;
        AnalyticSurface s1;
        PatchRectangle r1;
        AnalyticSurface s2;
        PatchRectangle r2;
    };
    const Case cases[] = {
        {"plane just off tangency", PlanarSurface(kId, Point3(1.5 + 2e-9, 0, 0), kX, kY), kPlaneRect, torus, kFull},
        {"tangent plane with the node outside the torus's v range",
         PlanarSurface(kId, Point3(1.5, 0, 0), kX, kY),
         kPlaneRect,
         torusWith({{0, 2 * kPi}, {0, kPi / 2}}),
         {{0, 2 * kPi}, {0, kPi / 2}}},
        {"plane and sphere",
         PlanarSurface(kId, Point3(0, 0, 0), kX, kY),
         kPlaneRect,
         SphericalSurface(kId, AxisPlacement3(Point3(0, 0, 0), kZ, kX), 1, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}),
         {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}},
        {"cylinders of radii 1 and 1.001", cylinderAlong(Point3(0, 0, 0), kZ, kX, 1), kCylinderRect,
         cylinderAlong(Point3(0, 0, 0), kX, kY, 1.001), kCylinderRect},
        {"equal cylinders with skew axes", cylinderAlong(Point3(0, 0, 0), kZ, kX, 1), kCylinderRect,
         cylinderAlong(Point3(0, 1e-6, 0), kX, kY, 1), kCylinderRect},
        {"torus and a cylinder off its core circle", torus, kFull, cylinderAlong(Point3(2.1, 0, 0), kZ, kX, 0.5),
         kCylinderRect},
    };
    for (const Case& c : cases) {
        std::vector<SurfaceIntersectionChart> charts;
        EXPECT_TRUE(seedIntersectionNodes(c.s1, c.r1, c.s2, c.r2, charts).empty()) << c.name;
        EXPECT_TRUE(charts.empty()) << c.name;
    }
    // Before revision 18 not even a true crossing is seeded.
    const topology::GeometryRevisionScope old(17);
    std::vector<SurfaceIntersectionChart> charts;
    EXPECT_TRUE(
        seedIntersectionNodes(PlanarSurface(kId, Point3(1.5, 0, 0), kX, kY), kPlaneRect, torus, kFull, charts).empty());
    EXPECT_TRUE(charts.empty());
}

// Each node is a true common point, and each branch chart leaves it with
// a certified piece of one branch.
void expectNodesAndBranchesAreSound(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                                    const PatchRectangle& r2, std::size_t expectedNodes) {
    std::vector<SurfaceIntersectionChart> charts;
    const std::vector<SurfaceIntersectionNode> nodes = seedIntersectionNodes(s1, r1, s2, r2, charts);
    ASSERT_EQ(nodes.size(), expectedNodes);
    EXPECT_GE(charts.size(), 4 * nodes.size()) << "every half-branch charts at least its first step";
    for (const SurfaceIntersectionNode& n : nodes) {
        const auto p1 = test::evaluateAt(s1, n.u1, n.v1);
        const auto p2 = test::evaluateAt(s2, n.u2, n.v2);
        ASSERT_TRUE(p1 && p2);
        EXPECT_LT((p1->point - p2->point).length(), 1e-12);
        const test::Root at{n.u1, n.v1, n.u2, n.v2};
        EXPECT_TRUE(test::rootInBox(at, n.coreBox));
        for (int k = 0; k < 4; ++k) {
            EXPECT_LE(n.coveredBox[k].lo, n.coreBox[k].lo);
            EXPECT_GE(n.coveredBox[k].hi, n.coreBox[k].hi);
        }
    }
    for (const SurfaceIntersectionChart& chart : charts) {
        test::expectChartIsSound(s1, s2, chart);
        for (const SurfaceIntersectionNode& n : nodes) {
            const test::Root at{n.u1, n.v1, n.u2, n.v2};
            EXPECT_FALSE(test::rootInBox(at, chart.box)) << "a branch chart reaches into its node";
        }
    }
}

TEST(IntersectionNodes, TorusAndCylinderAlongItsCoreCircle) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface torus = torusWith({{0, 2 * kPi}, {0, 2 * kPi}});
    const AnalyticSurface cylinder = cylinderAlong(Point3(0, 2, 0), kZ, kX, 0.5);
    // Nodes at tube angles 0 and pi (and 2 pi, the copy of 0), at torus angle pi/2.
    expectNodesAndBranchesAreSound(torus, kFull, cylinder, kCylinderRect, 3);
    expectNodesAndBranchesAreSound(cylinder, kCylinderRect, torus, kFull, 3);
    const topology::GeometryRevisionScope still(kNewestGeometryRevision);
    const SurfaceParameterDomain t{{0, 2 * kPi}, {0, 2 * kPi}};
    const SurfaceParameterDomain c{{0, 2 * kPi}, {-3, 3}};
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(torus, t, cylinder, c, {}, {});
    ASSERT_TRUE(cover.complete()) << cover.message;
    test::expectCoverHoldsEveryRoot(cover, test::sampledIntersection(torus, t, cylinder, c));
}

TEST(IntersectionNodes, PlaneTangentToTheInnerEquatorAndCrossedCylinders) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface torus = torusWith({{0, 2 * kPi}, {0, 2 * kPi}});
    expectNodesAndBranchesAreSound(PlanarSurface(kId, Point3(-1.5, 0, 0), kX, kY), kPlaneRect, torus, kFull, 1);
    const AnalyticSurface a = cylinderAlong(Point3(0, 0, 0), kZ, kX, 1);
    const AnalyticSurface b = cylinderAlong(Point3(0, 0, 0.3), kX, kZ, 1);
    const AnalyticSurface skewedFrame = cylinderAlong(Point3(0, 0, 0.3), Direction3(1, 1, 0), kZ, 1);
    expectNodesAndBranchesAreSound(a, {{0.1, 2 * kPi - 0.1}, {-3, 3}}, b, {{-0.5, 2 * kPi - 0.5}, {-3, 3}}, 2);
    expectNodesAndBranchesAreSound(a, {{0.1, 2 * kPi - 0.1}, {-3, 3}}, skewedFrame, {{0.2, 2 * kPi - 0.2}, {-3, 3}}, 2);
}

}  // namespace
}  // namespace morvi::geometry
