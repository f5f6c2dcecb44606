// The intersection cover on surface pairs whose intersections are known: the
// cover must be complete (every intersection point found independently by
// Newton iteration lies in a chart) and every chart must hold its branch.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/analytic_surface.h"
#include "geometry/intersection/intersection_cover.h"
#include "geometry/kernel_context.h"
#include "geometry/parameter_bspline_curve.h"
#include "tests/geometry/intersection_cover_truth.h"

namespace morvi::geometry {
namespace {

using testing::Root;
constexpr double kPi = std::numbers::pi;
const SurfaceId kId(4, 4);

AxisPlacement3 frame(const Point3& origin, const Direction3& axis, const Direction3& reference) {
  return AxisPlacement3(origin, axis, reference);
}

AnalyticSurface plane(const Point3& o, const Direction3& n, const Direction3& x) { return PlanarSurface(kId, o, n, x); }

AnalyticSurface cylinder(const AxisPlacement3& f, double r, double v0, double v1) {
  return CylindricalSurface(kId, f, r, {{0, 2 * kPi}, {v0, v1}});
}

ControlNet sheet(const std::function<Point3(double, double)>& at) {
  ControlNet net(5);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) net[i].push_back(at(i / 4.0, j / 4.0));
  }
  return net;
}

// Degree 3 with one interior knot in each direction, so the cover starts
// from four cells per surface.
AnalyticSurface bicubic(const std::function<Point3(double, double)>& at) {
  return BSplineSurface(kId, 3, 3, sheet(at), {0, 0.5, 1}, {4, 1, 4}, {0, 0.5, 1}, {4, 1, 4}, false, false, false,
                        false);
}

AnalyticSurface vase() {
  const ParameterBSplineCurve profile(3,
                                      {ParameterPoint2(2, 0), ParameterPoint2(3, 1), ParameterPoint2(1, 2),
                                       ParameterPoint2(1.5, 3), ParameterPoint2(2.5, 4)},
                                      {0, 0.5, 1}, {4, 1, 4}, false, false);
  return RevolutionSurface(kId, frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), profile,
                           {{0, 2 * kPi}, {0, 1}});
}

struct KnownPair {
  std::string name;
  AnalyticSurface s1;
  SurfaceParameterDomain r1;
  AnalyticSurface s2;
  SurfaceParameterDomain r2;
  bool meets;
};

std::vector<KnownPair> knownPairs() {
  const Direction3 z(0, 0, 1);
  const Direction3 x(1, 0, 0);
  const Direction3 y(0, 1, 0);
  const AxisPlacement3 zAxis = frame(Point3(0, 0, 0), z, x);
  const SurfaceParameterDomain fullCylinder{{0, 2 * kPi}, {-2, 2}};
  std::vector<KnownPair> pairs;
  pairs.push_back({"plane parallel to a cylinder axis", plane(Point3(0.5, 0, 0), x, y), {{-3, 3}, {-3, 3}},
                   cylinder(zAxis, 1, -2, 2), fullCylinder, true});
  pairs.push_back({"plane oblique to a cylinder", plane(Point3(0, 0, 0.2), Direction3(0, 1, 2), x),
                   {{-3, 3}, {-3, 3}}, cylinder(zAxis, 1, -2, 2), fullCylinder, true});
  // The smaller cylinder's rectangle stops short of its seam: every branch
  // runs round it, and only the seam probes of later revisions chart a
  // branch across a seam (see SeamCrossing below).
  pairs.push_back({"crossed cylinders of unequal radii", cylinder(zAxis, 1, -2, 2), fullCylinder,
                   cylinder(frame(Point3(0, 0, 0), x, y), 0.6, -2, 2), {{0.3, 2 * kPi - 0.3}, {-2, 2}}, true});
  pairs.push_back({"cone and cylinder with parallel axes",
                   ConicalSurface(kId, zAxis, 1, 0.3, {{0, 2 * kPi}, {-1, 2}}), {{0, 2 * kPi}, {-1, 2}},
                   cylinder(frame(Point3(0.8, 0, 0), z, x), 1, -2, 3), {{0, 2 * kPi}, {-2, 3}}, true});
  pairs.push_back({"plane through a torus tube", plane(Point3(1, 0, 0), x, y), {{-4, 4}, {-4, 4}},
                   ToroidalSurface(kId, zAxis, 2, 0.5, {{0, 2 * kPi}, {0, 2 * kPi}}), {{0, 2 * kPi}, {0, 2 * kPi}},
                   true});
  pairs.push_back({"two spheres", SphericalSurface(kId, zAxis, 1, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}),
                   {{0, 2 * kPi}, {-kPi / 2, kPi / 2}},
                   SphericalSurface(kId, frame(Point3(1.2, 0.3, 0.1), z, x), 1, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}),
                   {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}, true});
  pairs.push_back({"coaxial sphere and cylinder", SphericalSurface(kId, zAxis, 5, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}),
                   {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}, cylinder(frame(Point3(0, 0, 0), z, y), 3, -6, 6),
                   {{0, 2 * kPi}, {-6, 6}}, true});
  pairs.push_back({"two B-spline sheets",
                   bicubic([](double s, double t) {
                     return Point3(3 * s, 3 * t, 0.4 * std::sin(3 * s) * std::cos(2 * t));
                   }),
                   {{0, 1}, {0, 1}},
                   bicubic([](double s, double t) {
                     return Point3(1.4 + 0.3 * std::sin(2 * t), 3 * s - 0.2, 2 * t - 1);
                   }),
                   {{0, 1}, {0, 1}}, true});
  pairs.push_back({"plane parallel to the axis of a spline revolution", plane(Point3(1.2, 0, 0), x, y),
                   {{-4, 4}, {-1, 5}}, vase(), {{0, 2 * kPi}, {0, 1}}, true});
  pairs.push_back({"sphere far from a plane", SphericalSurface(kId, zAxis, 1, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}),
                   {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}, plane(Point3(0, 0, 5), z, x), {{-3, 3}, {-3, 3}}, false});
  return pairs;
}

// The closed-form seeds chart a curved profile in many small pieces (each
// piece must certify on its own), more than the default 512 charts for the
// spline revolution; the suite gives the cover room for them.
IntersectionCoverLimits roomyLimits() {
  IntersectionCoverLimits limits;
  limits.chartBudget = 4096;
  return limits;
}

class KnownIntersectionCover : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(KnownIntersectionCover, IsCompleteAndEveryChartHoldsItsBranch) {
  const topology::GeometryRevisionScope revision(GetParam());
  for (const KnownPair& pair : knownPairs()) {
    SCOPED_TRACE(pair.name);
    const SurfaceIntersectionCover cover =
        coverSurfaceIntersection(pair.s1, pair.r1, pair.s2, pair.r2, roomyLimits(), {});
    ASSERT_TRUE(cover.complete()) << static_cast<int>(cover.status) << " " << cover.message;
    const std::vector<Root> roots = testing::sampledIntersection(pair.s1, pair.r1, pair.s2, pair.r2);
    EXPECT_EQ(pair.meets, !roots.empty()) << "the independent sampling disagrees with the fixture";
    EXPECT_EQ(cover.status, pair.meets ? IntersectionCoverStatus::covered : IntersectionCoverStatus::empty);
    EXPECT_GT(cover.workUsed, 0u);
    testing::expectCoverHoldsEveryRoot(cover, roots);
    for (const SurfaceIntersectionChart& chart : cover.charts) testing::expectChartIsSound(pair.s1, pair.s2, chart);
  }
}

// A branch that runs round a full-turn cylinder crosses its seam, where the
// cells on either side can each see only half of it. From revision 23 the
// seam probes chart it across; before, the cover must say it is unresolved
// rather than claim a complete cover.
TEST(IntersectionCoverSeam, BranchAcrossACylinderSeam) {
  const AxisPlacement3 zAxis = frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
  const AnalyticSurface big = cylinder(zAxis, 1, -2, 2);
  const AnalyticSurface small = cylinder(frame(Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)), 0.6, -2, 2);
  const SurfaceParameterDomain full{{0, 2 * kPi}, {-2, 2}};
  {
    const topology::GeometryRevisionScope revision(23);
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(big, full, small, full, {}, {});
    ASSERT_EQ(cover.status, IntersectionCoverStatus::covered) << cover.message;
    testing::expectCoverHoldsEveryRoot(cover, testing::sampledIntersection(big, full, small, full));
    for (const SurfaceIntersectionChart& chart : cover.charts) testing::expectChartIsSound(big, small, chart);
  }
  for (std::uint32_t r : {1u, 16u}) {
    const topology::GeometryRevisionScope revision(r);
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(big, full, small, full, {}, {});
    EXPECT_EQ(cover.status, IntersectionCoverStatus::unresolved) << "revision " << r << ": " << cover.message;
    EXPECT_EQ(cover.message.rfind("Intersection regularity or a domain event remains unresolved at [", 0), 0u);
    EXPECT_TRUE(cover.charts.empty());
  }
}

// Where two branches cross no graph chart can be certified; from revision 18
// the crossing points known in closed form get covered boxes and branch
// charts, so these covers become complete.
TEST(IntersectionCoverNodes, CrossingBranchesAreCoveredFromRevision18) {
  const Direction3 z(0, 0, 1);
  const Direction3 x(1, 0, 0);
  const Direction3 y(0, 1, 0);
  const AxisPlacement3 zAxis = frame(Point3(0, 0, 0), z, x);
  struct Case {
    std::string name;
    AnalyticSurface s1;
    SurfaceParameterDomain r1;
    AnalyticSurface s2;
    SurfaceParameterDomain r2;
    std::size_t nodes;
  };
  const SurfaceParameterDomain torusRect{{0, 2 * kPi}, {0, 2 * kPi}};
  const AnalyticSurface torus = ToroidalSurface(kId, zAxis, 2, 0.5, {{0, 2 * kPi}, {0, 2 * kPi}});
  std::vector<Case> cases;
  cases.push_back({"crossed cylinders of equal radii", cylinder(frame(Point3(0, 0, 0), z, y), 1, -2, 2),
                   {{0.5, 2 * kPi - 0.5}, {-2, 2}}, cylinder(frame(Point3(0, 0, 0), x, z), 1, -2, 2),
                   {{0.5, 2 * kPi - 0.5}, {-2, 2}}, 1});  // the node at +y lies at the first cylinder's seam
  cases.push_back({"plane tangent to a torus's inner equator", plane(Point3(1.5, 0, 0), x, y), {{-4, 4}, {-4, 4}},
                   torus, torusRect, 2});  // at u = 0 and its copy 2 pi
  cases.push_back({"torus first, plane second", torus, torusRect, plane(Point3(-1.5, 0, 0), x, y),
                   {{-4, 4}, {-4, 4}}, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const topology::GeometryRevisionScope revision(17);
      const SurfaceIntersectionCover cover = coverSurfaceIntersection(c.s1, c.r1, c.s2, c.r2, {}, {});
      EXPECT_FALSE(cover.complete()) << "a crossing was covered without its node: " << cover.message;
      EXPECT_TRUE(cover.nodes.empty());
    }
    const topology::GeometryRevisionScope revision(23);
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(c.s1, c.r1, c.s2, c.r2, roomyLimits(), {});
    ASSERT_EQ(cover.status, IntersectionCoverStatus::covered) << cover.message;
    EXPECT_EQ(cover.nodes.size(), c.nodes);
    const std::vector<Root> roots = testing::sampledIntersection(c.s1, c.r1, c.s2, c.r2);
    testing::expectCoverHoldsEveryRoot(cover, roots);
    for (const SurfaceIntersectionChart& chart : cover.charts) testing::expectChartIsSound(c.s1, c.s2, chart);
    for (const SurfaceIntersectionNode& node : cover.nodes) {
      const Root at{node.u1, node.v1, node.u2, node.v2};
      EXPECT_TRUE(testing::rootInBox(at, node.coreBox));
      EXPECT_TRUE(testing::rootInBox(at, node.coveredBox));
      const auto p1 = testing::evaluateAt(c.s1, node.u1, node.v1);
      const auto p2 = testing::evaluateAt(c.s2, node.u2, node.v2);
      ASSERT_TRUE(p1 && p2);
      EXPECT_LT((p1->point - p2->point).length(), 1e-12);
      EXPECT_LT((p1->point - Point3(node.x, node.y, node.z)).length(), 1e-12);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Revisions, KnownIntersectionCover, ::testing::Values(1u, 16u, 23u));

}  // namespace
}  // namespace morvi::geometry
