// The intersection cover on surface pairs whose intersections are known: the
// cover must be complete (every intersection point found independently by
// Newton iteration lies in a chart) and every chart must hold its branch.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/intersection/budgeted_cover.h"
#include "geometry/intersection/intersection_cover.h"
#include "geometry/intersection/intersection_error_bounds.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/intersection/cover_truth.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry {
namespace {

using test::bicubic;
using test::cylinder;
using test::frame;
using test::kId;
using test::kPi;
using test::plane;
using test::Root;
using test::vase;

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
    pairs.push_back({"plane parallel to a cylinder axis",
                     plane(Point3(0.5, 0, 0), x, y),
                     {{-3, 3}, {-3, 3}},
                     cylinder(zAxis, 1, -2, 2),
                     fullCylinder,
                     true});
    pairs.push_back({"plane oblique to a cylinder",
                     plane(Point3(0, 0, 0.2), Direction3(0, 1, 2), x),
                     {{-3, 3}, {-3, 3}},
                     cylinder(zAxis, 1, -2, 2),
                     fullCylinder,
                     true});
    // The smaller cylinder's rectangle stops short of its seam: every branch
    // runs round it, and only the seam probes of later revisions chart a
    // branch across a seam (see SeamCrossing below).
    pairs.push_back({"crossed cylinders of unequal radii",
                     cylinder(zAxis, 1, -2, 2),
                     fullCylinder,
                     cylinder(frame(Point3(0, 0, 0), x, y), 0.6, -2, 2),
                     {{0.3, 2 * kPi - 0.3}, {-2, 2}},
                     true});
    pairs.push_back({"cone and cylinder with parallel axes",
                     ConicalSurface(kId, zAxis, 1, 0.3, {{0, 2 * kPi}, {-1, 2}}),
                     {{0, 2 * kPi}, {-1, 2}},
                     cylinder(frame(Point3(0.8, 0, 0), z, x), 1, -2, 3),
                     {{0, 2 * kPi}, {-2, 3}},
                     true});
    pairs.push_back({"plane through a torus tube",
                     plane(Point3(1, 0, 0), x, y),
                     {{-4, 4}, {-4, 4}},
                     ToroidalSurface(kId, zAxis, 2, 0.5, {{0, 2 * kPi}, {0, 2 * kPi}}),
                     {{0, 2 * kPi}, {0, 2 * kPi}},
                     true});
    pairs.push_back({"two spheres",
                     SphericalSurface(kId, zAxis, 1, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}),
                     {{0, 2 * kPi}, {-kPi / 2, kPi / 2}},
                     SphericalSurface(kId, frame(Point3(1.2, 0.3, 0.1), z, x), 1, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}),
                     {{0, 2 * kPi}, {-kPi / 2, kPi / 2}},
                     true});
    pairs.push_back({"coaxial sphere and cylinder",
                     SphericalSurface(kId, zAxis, 5, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}),
                     {{0, 2 * kPi}, {-kPi / 2, kPi / 2}},
                     cylinder(frame(Point3(0, 0, 0), z, y), 3, -6, 6),
                     {{0, 2 * kPi}, {-6, 6}},
                     true});
    pairs.push_back(
        {"two B-spline sheets",
         bicubic([](double s, double t) { return Point3(3 * s, 3 * t, 0.4 * std::sin(3 * s) * std::cos(2 * t)); }),
         {{0, 1}, {0, 1}},
         bicubic([](double s, double t) { return Point3(1.4 + 0.3 * std::sin(2 * t), 3 * s - 0.2, 2 * t - 1); }),
         {{0, 1}, {0, 1}},
         true});
    pairs.push_back({"plane parallel to the axis of a spline revolution",
                     plane(Point3(1.2, 0, 0), x, y),
                     {{-4, 4}, {-1, 5}},
                     vase(),
                     {{0, 2 * kPi}, {0, 1}},
                     true});
    pairs.push_back({"sphere far from a plane",
                     SphericalSurface(kId, zAxis, 1, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}),
                     {{0, 2 * kPi}, {-kPi / 2, kPi / 2}},
                     plane(Point3(0, 0, 5), z, x),
                     {{-3, 3}, {-3, 3}},
                     false});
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
        const std::vector<Root> roots = test::sampledIntersection(pair.s1, pair.r1, pair.s2, pair.r2);
        EXPECT_EQ(pair.meets, !roots.empty()) << "the independent sampling disagrees with the fixture";
        EXPECT_EQ(cover.status, pair.meets ? IntersectionCoverStatus::covered : IntersectionCoverStatus::empty);
        EXPECT_GT(cover.workUsed, 0u);
        test::expectCoverHoldsEveryRoot(cover, roots);
        for (const SurfaceIntersectionChart& chart : cover.charts) test::expectChartIsSound(pair.s1, pair.s2, chart);
    }
}

// A branch that runs round a full-turn cylinder crosses its seam, where the
// cells on either side can each see only half of it. From revision 23 the
// seam probes chart it across; before, the cover must say it is unresolved
// rather than claim a complete cover.
TEST(IntersectionCoverSeam, BranchAcrossACylinderSeam) {
    const AxisPlacement3 zAxis = frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface big = cylinder(zAxis, 1, -2, 2);
    const AnalyticSurface small =
        cylinder(frame(Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)), 0.6, -2, 2);
    const SurfaceParameterDomain full{{0, 2 * kPi}, {-2, 2}};
    {
        const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
        const SurfaceIntersectionCover cover = coverSurfaceIntersection(big, full, small, full, {}, {});
        ASSERT_EQ(cover.status, IntersectionCoverStatus::covered) << cover.message;
        test::expectCoverHoldsEveryRoot(cover, test::sampledIntersection(big, full, small, full));
        for (const SurfaceIntersectionChart& chart : cover.charts) test::expectChartIsSound(big, small, chart);
    }
    for (std::uint32_t r : {1u, 16u}) {
        const topology::GeometryRevisionScope revision(r);
        const SurfaceIntersectionCover cover = coverSurfaceIntersection(big, full, small, full, {}, {});
        EXPECT_EQ(cover.status, IntersectionCoverStatus::unresolved) << "revision " << r << ": " << cover.message;
        EXPECT_EQ(cover.message.rfind("Intersection regularity or a domain event remains unresolved at [", 0), 0u);
        EXPECT_TRUE(cover.charts.empty());
    }
}

// A branch lying exactly on a spline's interior knot line is pressed against
// the inner edge of both cells beside the knot; the cover charts it with
// probes that reach across the knot.
TEST(IntersectionCoverKnots, BranchAlongAnInteriorKnotIsChartedAcrossIt) {
    ControlNet flat(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) flat[i].emplace_back(1.5 * i, 3.0 * j, 0.0);
    }
    const AnalyticSurface floor =
        BSplineSurface(kId, 1, 1, flat, {0, 0.5, 1}, {2, 1, 2}, {0, 1}, {2, 2}, false, false, false, false);
    const ControlNet upright{{Point3(1.5, -0.5, -1), Point3(1.5, 3.5, -1)},
                             {Point3(1.5, -0.5, 1), Point3(1.5, 3.5, 1)}};
    const AnalyticSurface wall =
        BSplineSurface(kId, 1, 1, upright, {0, 1}, {2, 2}, {0, 1}, {2, 2}, false, false, false, false);
    const SurfaceParameterDomain unit{{0, 1}, {0, 1}};
    for (std::uint32_t r : {16u, 23u}) {
        const topology::GeometryRevisionScope revision(r);
        const SurfaceIntersectionCover cover = coverSurfaceIntersection(floor, unit, wall, unit, {}, {});
        ASSERT_EQ(cover.status, IntersectionCoverStatus::covered) << cover.message;
        EXPECT_TRUE(cover.reachesBeyondCell);
        test::expectCoverHoldsEveryRoot(cover, test::sampledIntersection(floor, unit, wall, unit));
        for (const SurfaceIntersectionChart& chart : cover.charts) {
            test::expectChartIsSound(floor, wall, chart);
            // Such charts can be pinned to one graph value like any other.
            const PatchInterval& g = chart.box[chart.graphAxis];
            const double w = (g.lo + g.hi) / 2;
            const SurfaceIntersectionChart pinned = refineIntersectionChart(floor, wall, chart, {w, w}, 48);
            ASSERT_TRUE(pinned.certified) << pinned.reason;
            EXPECT_NEAR(pinned.box[0].lo, 0.5, 1e-9);
            EXPECT_NEAR(pinned.box[0].hi, 0.5, 1e-9);
        }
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
    cases.push_back({"crossed cylinders of equal radii",
                     cylinder(frame(Point3(0, 0, 0), z, y), 1, -2, 2),
                     {{0.5, 2 * kPi - 0.5}, {-2, 2}},
                     cylinder(frame(Point3(0, 0, 0), x, z), 1, -2, 2),
                     {{0.5, 2 * kPi - 0.5}, {-2, 2}},
                     1});  // the node at +y lies at the first cylinder's seam
    cases.push_back({"plane tangent to a torus's inner equator",
                     plane(Point3(1.5, 0, 0), x, y),
                     {{-4, 4}, {-4, 4}},
                     torus,
                     torusRect,
                     2});  // at u = 0 and its copy 2 pi
    cases.push_back(
        {"torus first, plane second", torus, torusRect, plane(Point3(-1.5, 0, 0), x, y), {{-4, 4}, {-4, 4}}, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const topology::GeometryRevisionScope revision(17);
            const SurfaceIntersectionCover cover = coverSurfaceIntersection(c.s1, c.r1, c.s2, c.r2, {}, {});
            EXPECT_FALSE(cover.complete()) << "a crossing was covered without its node: " << cover.message;
            EXPECT_TRUE(cover.nodes.empty());
        }
        const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
        const SurfaceIntersectionCover cover = coverSurfaceIntersection(c.s1, c.r1, c.s2, c.r2, roomyLimits(), {});
        ASSERT_EQ(cover.status, IntersectionCoverStatus::covered) << cover.message;
        EXPECT_EQ(cover.nodes.size(), c.nodes);
        const std::vector<Root> roots = test::sampledIntersection(c.s1, c.r1, c.s2, c.r2);
        test::expectCoverHoldsEveryRoot(cover, roots);
        for (const SurfaceIntersectionChart& chart : cover.charts) test::expectChartIsSound(c.s1, c.s2, chart);
        for (const SurfaceIntersectionNode& node : cover.nodes) {
            const Root at{node.u1, node.v1, node.u2, node.v2};
            EXPECT_TRUE(test::rootInBox(at, node.coreBox));
            EXPECT_TRUE(test::rootInBox(at, node.coveredBox));
            const auto p1 = test::evaluateAt(c.s1, node.u1, node.v1);
            const auto p2 = test::evaluateAt(c.s2, node.u2, node.v2);
            ASSERT_TRUE(p1 && p2);
            EXPECT_LT((p1->point - p2->point).length(), 1e-12);
            EXPECT_LT((p1->point - Point3(node.x, node.y, node.z)).length(), 1e-12);
        }
    }
}

double middle(const PatchInterval& x) { return (x.lo + x.hi) / 2; }

// A Hermite cubic through the chart's branch at both ends of [a, b], from the
// Taylor enclosures there (or the chord between Newton points when those
// cannot be formed), and the certified bound of that fit.
struct ChartFit {
    SpaceCubic space;
    ParameterCubic first;
    ParameterCubic second;
    double a;
    double b;
};

ChartFit fitChart(const AnalyticSurface& s1, const AnalyticSurface& s2, const SurfaceIntersectionChart& chart) {
    const PatchInterval& g = chart.box[chart.graphAxis];
    ChartFit fit{{Point3(0, 0, 0), Point3(0, 0, 0), Point3(0, 0, 0), Point3(0, 0, 0)},
                 {ParameterPoint2(0, 0), ParameterPoint2(0, 0), ParameterPoint2(0, 0), ParameterPoint2(0, 0)},
                 {ParameterPoint2(0, 0), ParameterPoint2(0, 0), ParameterPoint2(0, 0), ParameterPoint2(0, 0)},
                 g.lo + (g.hi - g.lo) / 64,
                 g.hi - (g.hi - g.lo) / 64};
    const double h = fit.b - fit.a;
    ParameterTaylorSet start{}, end{};
    CurveTaylorEnclosure p0{}, p1{};
    try {
        p0 = graphTaylorEnclosure(s1, s2, chart, {fit.a, fit.a}, &start, 4);
        p1 = graphTaylorEnclosure(s1, s2, chart, {fit.b, fit.b}, &end, 4);
    } catch (const std::exception&) {
        // The chord between the two end points, found by Newton iteration.
        for (double at : {fit.a, fit.b}) {
            Root x{};
            for (int k = 0; k < 4; ++k) x[k] = middle(chart.box[k]);
            x[chart.graphAxis] = at;
            const std::optional<Root> r = test::newtonRoot(s1, s2, x, static_cast<int>(chart.graphAxis));
            ParameterTaylorSet& set = at == fit.a ? start : end;
            CurveTaylorEnclosure& point = at == fit.a ? p0 : p1;
            if (!r) return fit;
            const auto e = test::evaluateAt(s1, (*r)[0], (*r)[1]);
            const double xyz[3] = {e->point.x(), e->point.y(), e->point.z()};
            for (int c = 0; c < 3; ++c) point[c * 5] = {xyz[c], xyz[c]};
            for (int k = 0; k < 4; ++k) set[k * 5] = {(*r)[k], (*r)[k]};
        }
        const double slope[3] = {(middle(p1[0]) - middle(p0[0])) / h, (middle(p1[5]) - middle(p0[5])) / h,
                                 (middle(p1[10]) - middle(p0[10])) / h};
        for (int c = 0; c < 3; ++c) p0[c * 5 + 1] = p1[c * 5 + 1] = {slope[c], slope[c]};
        for (int k = 0; k < 4; ++k) {
            const double rate = (middle(end[k * 5]) - middle(start[k * 5])) / h;
            start[k * 5 + 1] = end[k * 5 + 1] = {rate, rate};
        }
    }
    const auto point = [&](const CurveTaylorEnclosure& e, int order) {
        return Vector3(middle(e[order]), middle(e[5 + order]), middle(e[10 + order]));
    };
    const Vector3 P0 = point(p0, 0), P1 = point(p1, 0);
    const Vector3 D0 = point(p0, 1) * (h / 3), D1 = point(p1, 1) * (h / 3);
    const auto at = [](const Vector3& v) { return Point3(v.x(), v.y(), v.z()); };
    fit.space = {at(P0), at(P0 + D0), at(P1 - D1), at(P1)};
    const auto parameter = [&](int u, int v) {
        const auto q = [&](const ParameterTaylorSet& set, int k, int order) { return middle(set[k * 5 + order]); };
        return ParameterCubic{
            ParameterPoint2(q(start, u, 0), q(start, v, 0)),
            ParameterPoint2(q(start, u, 0) + q(start, u, 1) * h / 3, q(start, v, 0) + q(start, v, 1) * h / 3),
            ParameterPoint2(q(end, u, 0) - q(end, u, 1) * h / 3, q(end, v, 0) - q(end, v, 1) * h / 3),
            ParameterPoint2(q(end, u, 0), q(end, v, 0))};
    };
    fit.first = parameter(0, 1);
    fit.second = parameter(2, 3);
    return fit;
}

Point3 cubicAt(const SpaceCubic& c, double t) {
    const double s = 1 - t;
    const double w[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
    double x = 0, y = 0, z = 0;
    for (int k = 0; k < 4; ++k) {
        x += w[k] * c[k].x();
        y += w[k] * c[k].y();
        z += w[k] * c[k].z();
    }
    return Point3(x, y, z);
}

// The fit of each chart's branch gets a certified bound that holds the true
// curve, and the surface images of the fitted parameter curves.
TEST(KnownIntersectionCurveFits, CertifiedBoundsHoldTheTrueCurve) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    for (const KnownPair& pair : knownPairs()) {
        if (!pair.meets) continue;
        SCOPED_TRACE(pair.name);
        const SurfaceIntersectionCover cover =
            coverSurfaceIntersection(pair.s1, pair.r1, pair.s2, pair.r2, roomyLimits(), {});
        ASSERT_TRUE(cover.complete());
        bool someBound = false;
        for (std::size_t i = 0; i < cover.charts.size(); i += 1 + cover.charts.size() / 24) {
            const SurfaceIntersectionChart& chart = cover.charts[i];
            const ChartFit fit = fitChart(pair.s1, pair.s2, chart);
            double bound = 0;
            try {
                bound = cubicErrorBound(pair.s1, pair.s2, chart, fit.a, fit.b, fit.space, fit.first, fit.second);
            } catch (const std::runtime_error&) {
                continue;  // no bound for this piece is an honest answer
            }
            someBound = true;
            for (int j = 0; j <= 8; ++j) {
                const double t = j / 8.0;
                Root x{};
                for (int k = 0; k < 4; ++k) x[k] = middle(chart.box[k]);
                x[chart.graphAxis] = fit.a + t * (fit.b - fit.a);
                const std::optional<Root> r = test::newtonRoot(pair.s1, pair.s2, x, static_cast<int>(chart.graphAxis));
                if (!r || !test::rootInBox(*r, chart.box)) continue;
                const auto onCurve = test::evaluateAt(pair.s1, (*r)[0], (*r)[1]);
                const Point3 fitted = cubicAt(fit.space, t);
                EXPECT_LE((onCurve->point - fitted).length(), bound + 1e-12)
                    << "chart " << i << " t " << t << " bound " << bound;
            }
        }
        EXPECT_TRUE(someBound) << "no chart of the cover could be bounded";
    }
}

// Charts certified across a spline knot get fit bounds too, from the mean
// value form with the enclosures that split at knots.
TEST(IntersectionCoverKnots, FitsOfChartsAcrossAKnotAreBounded) {
    ControlNet flat(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) flat[i].emplace_back(1.5 * i, 3.0 * j, 0.0);
    }
    const AnalyticSurface floor =
        BSplineSurface(kId, 1, 1, flat, {0, 0.5, 1}, {2, 1, 2}, {0, 1}, {2, 2}, false, false, false, false);
    const ControlNet upright{{Point3(1.5, -0.5, -1), Point3(1.5, 3.5, -1)},
                             {Point3(1.5, -0.5, 1), Point3(1.5, 3.5, 1)}};
    const AnalyticSurface wall =
        BSplineSurface(kId, 1, 1, upright, {0, 1}, {2, 2}, {0, 1}, {2, 2}, false, false, false, false);
    const SurfaceParameterDomain unit{{0, 1}, {0, 1}};
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(floor, unit, wall, unit, {}, {});
    ASSERT_TRUE(cover.reachesBeyondCell);
    for (const SurfaceIntersectionChart& chart : cover.charts) {
        const ChartFit fit = fitChart(floor, wall, chart);
        const double bound = cubicErrorBound(floor, wall, chart, fit.a, fit.b, fit.space, fit.first, fit.second);
        EXPECT_TRUE(std::isfinite(bound));
        for (int j = 0; j <= 8; ++j) {
            const double t = j / 8.0;
            Root x{};
            for (int k = 0; k < 4; ++k) x[k] = middle(chart.box[k]);
            x[chart.graphAxis] = fit.a + t * (fit.b - fit.a);
            const std::optional<Root> r = test::newtonRoot(floor, wall, x, static_cast<int>(chart.graphAxis));
            ASSERT_TRUE(r);
            const auto onCurve = test::evaluateAt(floor, (*r)[0], (*r)[1]);
            EXPECT_LE((onCurve->point - cubicAt(fit.space, t)).length(), bound + 1e-12);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Revisions, KnownIntersectionCover, ::testing::Values(1u, 16u, 23u));

}  // namespace
}  // namespace morvi::geometry
