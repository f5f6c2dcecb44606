#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <thread>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/geometry/splines/spline_test_nets.h"

namespace morvi::geometry {
namespace {

const SurfaceId sid(5, 1);

BSplineSurface wavySurface() {
    return BSplineSurface(sid, 3, 3, test::wavyNet(8, 7, 3), {0, 0.2, 0.5, 0.7, 0.9, 1}, {4, 1, 1, 1, 1, 4},
                          {0, 0.3, 0.6, 0.8, 1}, {4, 1, 1, 1, 4}, false, false, false, false);
}

RationalBSplineSurface wavyRational() {
    std::vector<std::vector<double>> weights(8, std::vector<double>(7, 1.0));
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 7; ++j) weights[i][j] = 0.6 + 0.25 * static_cast<double>((i + 2 * j) % 4);
    return RationalBSplineSurface(sid, 3, 3, test::wavyNet(8, 7, 3), {0, 0.2, 0.5, 0.7, 0.9, 1}, {4, 1, 1, 1, 1, 4},
                                  {0, 0.3, 0.6, 0.8, 1}, {4, 1, 1, 1, 4}, weights, false, false, false, false);
}

// A flat cubic sheet over 40 x 40 spans with one narrow bump whose support,
// (0.5, 0.6) in both parameters, holds no sample of the 9 x 9 grid. Its apex
// is at the knot 0.55, a sample of the span search. When `pole` is given, the
// row u = 0 collapses onto it.
BSplineSurface bumpySheet(const Point3* pole = nullptr) {
    ControlNet net(43);
    for (std::size_t i = 0; i < 43; ++i)
        for (std::size_t j = 0; j < 43; ++j)
            net[i].emplace_back(0.25 * static_cast<double>(i), 0.25 * static_cast<double>(j),
                                i == 23 && j == 23 ? 10.0 : 0.0);
    if (pole != nullptr) net[0].assign(43, *pole);
    const test::CompactKnots knots = test::clampedUniformKnots(43, 3);
    return BSplineSurface(sid, 3, 3, net, knots.values, knots.multiplicities, knots.values, knots.multiplicities, false,
                          false, false, false);
}

// Brute force over a dense grid, each best sample refined: an independent
// estimate of the nearest distance.
template <class Surface>
double bruteForceDistance(const Surface& surface, const Point3& target) {
    const auto& d = surface.domain();
    double best = INFINITY;
    double bestU = 0, bestV = 0;
    for (int i = 0; i <= 120; ++i) {
        for (int j = 0; j <= 120; ++j) {
            const double u = d.u.lower + (d.u.upper - d.u.lower) * i / 120.0;
            const double v = d.v.lower + (d.v.upper - d.v.lower) * j / 120.0;
            const double distance = (surface.derivatives(u, v).point - target).length();
            if (distance < best) {
                best = distance;
                bestU = u;
                bestV = v;
            }
        }
    }
    return std::min(best, surface.refineClosestParameters(target, bestU, bestV).distance);
}

template <class Surface>
void expectInversionSucceeds(const Surface& surface) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> offset(0.0, 0.4);
    int onSurfaceHits = 0;
    int offSurfaceHits = 0;
    constexpr int samples = 60;
    for (int k = 0; k < samples; ++k) {
        const double u = unit(random);
        const double v = unit(random);
        const SurfaceEvaluation e = surface.evaluate(u, v);
        const ClosestParameters on = surface.closestParameters(e.point);
        if (on.distance <= 1e-6) ++onSurfaceHits;
        // The reported distance is the distance to the reported parameters.
        EXPECT_NEAR((surface.derivatives(on.u, on.v).point - e.point).length(), on.distance, 1e-12);

        const Point3 off = e.point + Vector3(offset(random), offset(random), offset(random));
        const SurfaceProjection projection = surface.project(off);
        if (projection.distance <= bruteForceDistance(surface, off) + 1e-9) ++offSurfaceHits;
    }
    EXPECT_EQ(onSurfaceHits, samples);
    // A local minimum that neither the grid nor the span search escapes may
    // remain; on this surface every answer is the global one.
    EXPECT_GE(offSurfaceHits, samples * 95 / 100);
    std::printf("[ inversion ] on-surface %d/%d, off-surface global %d/%d\n", onSurfaceHits, samples, offSurfaceHits,
                samples);
}

// z = x^2 over x in [-1, 1], y in [0, 1]: a quadratic Bezier along u
// (x = 2u - 1) and a line along v.
BSplineSurface parabolicSheet() {
    const ControlNet net{
        {Point3(-1, 0, 1), Point3(-1, 1, 1)}, {Point3(0, 0, -1), Point3(0, 1, -1)}, {Point3(1, 0, 1), Point3(1, 1, 1)}};
    return BSplineSurface(sid, 2, 1, net, {0, 1}, {3, 3}, {0, 1}, {2, 2}, false, false, false, false);
}

// A cubic sheet with bumps of several curvatures.
BSplineSurface bumpySurface() {
    ControlNet net = test::wavyNet(7, 7, 9);
    for (auto& row : net)
        for (Point3& p : row) p = Point3(0.5 * p.x(), 0.5 * p.y(), 1.5 * p.z());
    return BSplineSurface(sid, 3, 3, net, {0, 0.25, 0.5, 0.75, 1}, {4, 1, 1, 1, 4}, {0, 0.25, 0.5, 0.75, 1},
                          {4, 1, 1, 1, 4}, false, false, false, false);
}

// The nearest distance by brute force, independent of the kernel's search: a
// 100 x 100 grid, then a compass search around the best sample that halves
// its steps down to 1e-15.
template <class Surface>
ClosestParameters compassSearchNearest(const Surface& surface, const Point3& target) {
    const auto& d = surface.domain();
    auto distanceAt = [&](double u, double v) { return (surface.derivatives(u, v).point - target).length(); };
    constexpr int grid = 100;
    ClosestParameters best{d.u.lower, d.v.lower, INFINITY};
    for (int i = 0; i <= grid; ++i) {
        for (int j = 0; j <= grid; ++j) {
            const double u = d.u.lower + (d.u.upper - d.u.lower) * i / grid;
            const double v = d.v.lower + (d.v.upper - d.v.lower) * j / grid;
            const double distance = distanceAt(u, v);
            if (distance < best.distance) best = {u, v, distance};
        }
    }
    double stepU = (d.u.upper - d.u.lower) / grid;
    double stepV = (d.v.upper - d.v.lower) / grid;
    const int directions[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    while (stepU > 1e-15 || stepV > 1e-15) {
        bool moved = false;
        for (const auto& direction : directions) {
            const double u = std::clamp(best.u + direction[0] * stepU, d.u.lower, d.u.upper);
            const double v = std::clamp(best.v + direction[1] * stepV, d.v.lower, d.v.upper);
            const double distance = distanceAt(u, v);
            if (distance < best.distance) {
                best = {u, v, distance};
                moved = true;
            }
        }
        if (!moved) {
            stepU *= 0.5;
            stepV *= 0.5;
        }
    }
    return best;
}

TEST(SplinePointInversionTest, FindsPointsOnAndOffTheSurface) {
    expectInversionSucceeds(wavySurface());
    expectInversionSucceeds(wavyRational());
}

TEST(SplinePointInversionTest, ConvexSideTargetsNearTheRadiusOfCurvature) {
    // Below the vertex of z = x^2 (radius of curvature 0.5) at 0.8: plain
    // Gauss-Newton steps overshoot the minimum by about twice their length
    // and wander off. The nearest point solves 2x^3 + (1 - 2z)x - x0 = 0.
    const BSplineSurface sheet = parabolicSheet();
    const Point3 target(0.03, 0.5, -0.8);
    double x = 0.0;
    for (int k = 0; k < 60; ++k)
        x -= (2 * x * x * x + (1 - 2 * target.z()) * x - target.x()) / (6 * x * x + 1 - 2 * target.z());
    const double exactDistance = std::hypot(x - target.x(), x * x - target.z());

    const ClosestParameters found = sheet.closestParameters(target);
    EXPECT_NEAR(found.distance, 0.800346, 5e-7);
    EXPECT_NEAR(found.u, 0.505769, 5e-7);
    EXPECT_NEAR(found.distance, exactDistance, 1e-12);
    EXPECT_NEAR(found.u, (x + 1) / 2, 1e-9);
    EXPECT_NEAR(found.v, 0.5, 1e-12);
    EXPECT_NEAR(sheet.project(target).distance, exactDistance, 1e-12);
    // The normal there is along (-2x, 0, 1), up to orientation.
    const Vector3 expectedNormal = Vector3(-2 * x, 0, 1) / std::hypot(2 * x, 1.0);
    EXPECT_NEAR(std::fabs(dot(sheet.normalAt(target).vector(), expectedNormal)), 1.0, 1e-12);
    // Refinement started at the answer stays there.
    EXPECT_NEAR(sheet.refineClosestParameters(target, (x + 1) / 2, 0.5).distance, exactDistance, 1e-12);
}

TEST(SplinePointInversionTest, RandomTargetsNearCurvedSurfacesFindTheGlobalNearestPoint) {
    std::vector<std::vector<double>> weights(8, std::vector<double>(7, 1.0));
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 7; ++j) weights[i][j] = 0.6 + 0.25 * static_cast<double>((i + 2 * j) % 4);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> offset(0.05, 0.5);
    std::normal_distribution<double> direction(0.0, 1.0);
    auto check = [&](const auto& surface, const char* name, int samples) {
        int misses = 0;
        double worst = 0.0;
        for (int k = 0; k < samples; ++k) {
            const auto& d = surface.domain();
            const double u = d.u.lower + unit(random) * (d.u.upper - d.u.lower);
            const double v = d.v.lower + unit(random) * (d.v.upper - d.v.lower);
            const Vector3 away(direction(random), direction(random), direction(random));
            const Point3 target = surface.derivatives(u, v).point + away * (offset(random) / away.length());
            const ClosestParameters found = surface.closestParameters(target);
            const ClosestParameters truth = compassSearchNearest(surface, target);
            // The answer is a point of the surface at the distance it reports.
            EXPECT_NEAR((surface.derivatives(found.u, found.v).point - target).length(), found.distance, 1e-15);
            if (found.distance > truth.distance + 1e-9) {
                ++misses;
                worst = std::max(worst, found.distance - truth.distance);
            }
        }
        EXPECT_EQ(misses, 0) << name << ": worst excess " << worst;
    };
    check(parabolicSheet(), "parabola", 60);
    check(bumpySurface(), "bumps", 120);
    check(wavySurface(), "wavy", 40);
    check(RationalBSplineSurface(sid, 3, 3, test::wavyNet(8, 7, 3), {0, 0.2, 0.5, 0.7, 0.9, 1}, {4, 1, 1, 1, 1, 4},
                                 {0, 0.3, 0.6, 0.8, 1}, {4, 1, 1, 1, 4}, weights, false, false, false, false),
          "rational", 40);
}

TEST(SplinePointInversionTest, SpanSearchFollowsTheRevisionThreshold) {
    // The target hangs 1 above the bump's apex; the pole of row 0 lies 2 from
    // it and is the best grid sample, where refinement cannot move (the Gram
    // determinant vanishes). Only the knot-span search reaches the apex.
    const Point3 apex = bumpySheet().derivatives(0.55, 0.55).point;
    ASSERT_GT(apex.z(), 3.0);
    const Point3 target = apex + Vector3(0, 0, 1);
    const Point3 pole = target + Vector3(2, 0, 0);
    const BSplineSurface sheet = bumpySheet(&pole);

    double withoutSearch = 0;
    {
        topology::GeometryRevisionScope scope(14);
        withoutSearch = sheet.closestParameters(target).distance;
    }
    ClosestParameters withSearch{};
    {
        topology::GeometryRevisionScope scope(15);
        withSearch = sheet.closestParameters(target);
    }
    EXPECT_NEAR(withoutSearch, 2.0, 1e-12);
    EXPECT_NEAR(withSearch.distance, 1.0, 1e-9);
    EXPECT_NEAR(withSearch.u, 0.55, 1e-9);
    EXPECT_NEAR(withSearch.v, 0.55, 1e-9);
    EXPECT_EQ(sheet.closestParameters(target).distance, withSearch.distance);  // on by default
    {
        auto scope = topology::makeRevisionFlag15aScope(false);
        EXPECT_EQ(sheet.project(target).distance, withoutSearch);
    }
    // A target on the surface never needs the search.
    const Point3 onSheet = sheet.derivatives(0.3, 0.8).point;
    EXPECT_LE(sheet.closestParameters(onSheet).distance, 1e-6);
}

TEST(SplinePointInversionTest, BoundaryNearestPointsStayClamped) {
    const BSplineSurface sheet = bumpySheet();
    const ClosestParameters beyond = sheet.closestParameters(Point3(-3, 4, 0.5));
    EXPECT_EQ(beyond.u, 0.0);
    EXPECT_NEAR(beyond.distance, std::hypot(3.0, 0.5), 1e-9);
    const ClosestParameters corner = sheet.closestParameters(Point3(20, 20, 0));
    EXPECT_EQ(corner.u, 1.0);
    EXPECT_EQ(corner.v, 1.0);
}

TEST(SplinePointInversionTest, NearestPointsAlongASkewEdgeAreExact) {
    // A flat parallelogram whose parameter directions are not orthogonal:
    // S(u, v) = u (1, 0, 0) + v (1, 1, 0). Targets beyond the edge u = 0 have
    // their nearest point on that edge at v = (x + y) / 2.
    const ControlNet net{{Point3(0, 0, 0), Point3(1, 1, 0)}, {Point3(1, 0, 0), Point3(2, 1, 0)}};
    const BSplineSurface sheet(sid, 1, 1, net, {0, 1}, {2, 2}, {0, 1}, {2, 2}, false, false, false, false);
    struct Case {
        Point3 target;
        double u, v;
    };
    const Case cases[] = {
        {Point3(-0.5, 0.9, 1), 0, 0.2},
        {Point3(-0.5, 0.7, -2), 0, 0.1},
        {Point3(0.5, 0.9, 3), 0, 0.7},
        {Point3(0.2, -0.5, 1), 0.2, 0},  // beyond v = 0, whose points are (u, 0, 0)
    };
    for (const Case& c : cases) {
        const ClosestParameters found = sheet.closestParameters(c.target);
        EXPECT_NEAR(found.u, c.u, 1e-12);
        EXPECT_NEAR(found.v, c.v, 1e-12);
        const Point3 expected(c.u + c.v, c.v, 0);
        EXPECT_NEAR(found.distance, (c.target - expected).length(), 1e-12);
        // Also from a start far along the edge.
        const ClosestParameters refined = sheet.refineClosestParameters(c.target, 1, 1);
        EXPECT_NEAR(refined.distance, found.distance, 1e-12);
    }
}

TEST(SplinePointInversionTest, PoleStopsRefinementAndHasNoNormal) {
    // Row 0 collapses to an apex at (0, 0, 5), the highest point.
    ControlNet net = test::wavyNet(4, 4);
    for (Point3& p : net[0]) p = Point3(0, 0, 5);
    for (std::size_t i = 1; i < 4; ++i)
        for (Point3& p : net[i]) p = Point3(p.x(), p.y(), 0);
    const BSplineSurface cap(sid, 3, 3, net, {0, 1}, {4, 4}, {0, 1}, {4, 4}, false, false, false, false);
    const Point3 above(0, 0, 10);
    const ClosestParameters stuck = cap.refineClosestParameters(above, 0, 0.4);
    EXPECT_EQ(stuck.u, 0.0);
    EXPECT_EQ(stuck.v, 0.4);
    EXPECT_NEAR(stuck.distance, 5.0, 1e-12);
    EXPECT_THROW_TEXT(cap.normalAt(above), std::runtime_error, "B-spline surface derivative singularity has no normal");

    std::vector<std::vector<double>> weights(4, std::vector<double>(4, 2.0));
    const RationalBSplineSurface rationalCap(sid, 3, 3, net, {0, 1}, {4, 4}, {0, 1}, {4, 4}, weights, false, false,
                                             false, false);
    EXPECT_THROW_TEXT(rationalCap.normalAt(above), std::runtime_error,
                      "Rational B-spline surface derivative singularity has no normal");
}

TEST(SplinePointInversionTest, NormalAtANearestPointAndHostileQueries) {
    const BSplineSurface surface = wavySurface();
    const SurfaceEvaluation e = surface.evaluate(0.4, 0.55);
    const Point3 lifted = e.point + e.normal.vector() * 0.05;
    EXPECT_NEAR(dot(surface.normalAt(lifted), e.normal), 1.0, 1e-9);
    // Far-away targets overflow the refinement's products; the answer still
    // stays inside the domain.
    const SurfaceProjection far = surface.project(Point3(1e308, -1e308, 1e308));
    EXPECT_TRUE(surface.domain().contains(far.u, far.v));
    EXPECT_GT(far.distance, 1e307);
}

TEST(KernelContextTest, RevisionScopeSetsAndRestoresTheDerivedFlags) {
    const topology::KernelContext initial = topology::kernelContext();
    EXPECT_TRUE(initial.revisionActive);
    EXPECT_EQ(initial.revision, 1U);
    EXPECT_TRUE(initial.revisionFlag15a);
    EXPECT_FALSE(initial.revisionFlag15b);
    EXPECT_TRUE(initial.revisionFlag15c);
    EXPECT_TRUE(initial.revisionFlag18 && initial.revisionFlag21 && initial.revisionFlag16a);

    struct Case {
        std::uint32_t revision;
        bool active, f15, f16, f18, f21;
    };
    const Case cases[] = {{0, false, false, false, false, false}, {14, true, false, false, false, false},
                          {15, true, true, false, false, false},  {16, true, true, true, false, false},
                          {17, true, true, true, false, false},   {18, true, true, true, true, false},
                          {20, true, true, true, true, false},    {21, true, true, true, true, true}};
    for (const Case& c : cases) {
        topology::GeometryRevisionScope scope(c.revision);
        const topology::KernelContext& k = topology::kernelContext();
        EXPECT_EQ(k.revision, c.revision);
        EXPECT_EQ(k.revisionActive, c.active);
        EXPECT_EQ(k.revisionFlag15a && k.revisionFlag15b && k.revisionFlag15c, c.f15) << c.revision;
        EXPECT_EQ(k.revisionFlag15a || k.revisionFlag15b || k.revisionFlag15c, c.f15) << c.revision;
        EXPECT_EQ(k.revisionFlag16a && k.revisionFlag16b && k.revisionFlag16c, c.f16) << c.revision;
        EXPECT_EQ(k.revisionFlag16a || k.revisionFlag16b || k.revisionFlag16c, c.f16) << c.revision;
        EXPECT_EQ(k.revisionFlag18, c.f18) << c.revision;
        EXPECT_EQ(k.revisionFlag21, c.f21) << c.revision;
        EXPECT_EQ(topology::spanSearchEnabled(), c.f15);
    }
    const topology::KernelContext after = topology::kernelContext();
    EXPECT_EQ(after.revision, initial.revision);
    EXPECT_EQ(after.revisionFlag15b, initial.revisionFlag15b);
    EXPECT_EQ(after.revisionFlag21, initial.revisionFlag21);
}

TEST(KernelContextTest, ScopesNestRestoreOnExceptionsAndLeaveOtherFieldsAlone) {
    topology::SharedBooleanBudget budget;
    topology::kernelContext().intersectionFlag = true;
    topology::kernelContext().sharedBudget = &budget;
    try {
        topology::GeometryRevisionScope outer(21);
        {
            topology::GeometryRevisionScope inner(3);
            EXPECT_EQ(topology::kernelContext().revision, 3U);
        }
        EXPECT_EQ(topology::kernelContext().revision, 21U);
        EXPECT_TRUE(topology::kernelContext().revisionFlag21);
        throw std::runtime_error("evaluation failed");
    } catch (const std::runtime_error&) {}
    const topology::KernelContext& k = topology::kernelContext();
    EXPECT_EQ(k.revision, 1U);
    EXPECT_TRUE(k.revisionFlag15a);
    EXPECT_FALSE(k.revisionFlag15b);
    EXPECT_TRUE(k.intersectionFlag);
    EXPECT_EQ(k.sharedBudget, &budget);
    {
        auto flag = topology::makeRevisionFlag15bScope(true);
        EXPECT_FALSE(flag.previous());
        EXPECT_TRUE(topology::kernelContext().revisionFlag15b);
    }
    EXPECT_FALSE(topology::kernelContext().revisionFlag15b);
    topology::kernelContext().intersectionFlag = false;
    topology::kernelContext().sharedBudget = nullptr;
}

TEST(KernelContextTest, EachThreadHasItsOwnContextAndWorkersInheritTheCallers) {
    topology::GeometryRevisionScope scope(17);
    const topology::KernelContext caller = topology::kernelContext();
    topology::KernelContext seenFresh{};
    topology::KernelContext seenInWorker{};
    topology::KernelContext seenAfter{};
    std::thread worker([&] {
        seenFresh = topology::kernelContext();
        {
            topology::WorkerContextScope inherit(caller);
            seenInWorker = topology::kernelContext();
        }
        seenAfter = topology::kernelContext();
    });
    worker.join();
    EXPECT_EQ(seenFresh.revision, 1U);
    EXPECT_TRUE(seenFresh.revisionFlag21);
    EXPECT_EQ(seenInWorker.revision, 17U);
    EXPECT_FALSE(seenInWorker.revisionFlag18);
    EXPECT_TRUE(seenInWorker.revisionFlag16b);
    EXPECT_EQ(seenAfter.revision, 1U);
}

TEST(KernelContextTest, SharedBudgetBecomesExhaustedOnceAndStaysSo) {
    topology::SharedBooleanBudget budget;
    budget.total = 10;
    EXPECT_TRUE(budget.charge(4));
    EXPECT_TRUE(budget.charge(6));
    EXPECT_FALSE(budget.charge(1));
    EXPECT_TRUE(budget.exhausted.load());
    EXPECT_FALSE(budget.charge(0));
    EXPECT_EQ(budget.consumed.load(), 11U);
}

}  // namespace
}  // namespace morvi::geometry
