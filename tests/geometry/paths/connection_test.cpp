// Chart connection and the requests of path reconstruction, on the circle
// where the plane z = 0.5 cuts the unit sphere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/intersection_cover.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/paths/chart_connection.h"
#include "geometry/paths/intersection_curve_fit.h"
#include "geometry/paths/intersection_paths.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/paths/plane_sphere_circle.h"

namespace morvi::geometry {
namespace {

using test::counterIds;
using test::cuttingPlane;
using test::kCircleRadius;
using test::kId;
using test::kPi;
using test::unitSphere;

// A box round the circle over longitudes [a, b] inside the first quadrant; it
// holds one branch, a graph over the longitude.
SurfaceIntersectionChart circleBox(double a, double b) {
    const double margin = 0.05;
    SurfaceIntersectionChart chart;
    chart.box = {PatchInterval{kCircleRadius * std::cos(b) - margin, kCircleRadius * std::cos(a) + margin},
                 PatchInterval{kCircleRadius * std::sin(a) - margin, kCircleRadius * std::sin(b) + margin},
                 PatchInterval{a, b}, PatchInterval{kPi / 6 - 0.05, kPi / 6 + 0.05}};
    return chart;
}

IntersectionBranchConnection connect(const std::vector<SurfaceIntersectionChart>& charts, std::uint64_t budget = 512,
                                     std::function<bool()> cancel = {}) {
    return connectIntersectionCharts(cuttingPlane(), unitSphere(), charts, budget, std::move(cancel));
}

void expectFailed(const IntersectionBranchConnection& c, const char* code, const char* message) {
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(c.message, message);
    EXPECT_FALSE(c.ready());
    EXPECT_TRUE(c.charts.empty());
    EXPECT_TRUE(c.contacts.empty());
    EXPECT_TRUE(c.branches.empty());
}

TEST(ChartConnection, OverlappingChartsJoinAndApartChartsStayApart) {
    const IntersectionBranchConnection single = connect({circleBox(0.3, 0.6)});
    ASSERT_TRUE(single.ready()) << single.message;
    EXPECT_EQ(single.message, "Certified connections within the supplied intersection chart cover");
    EXPECT_EQ(single.branches, (std::vector<std::vector<std::uint64_t>>{{0}}));
    EXPECT_TRUE(single.contacts.empty());
    EXPECT_TRUE(single.charts[0].certified);

    // Identical boxes collapse into one chart.
    EXPECT_EQ(connect({circleBox(0.3, 0.6), circleBox(0.3, 0.6)}).charts.size(), 1u);

    // Overlapping, touching on a face, and apart. Sorting by the plane's x puts
    // the larger longitudes first.
    const IntersectionBranchConnection overlapping = connect({circleBox(0.3, 0.7), circleBox(0.6, 1.0)});
    ASSERT_TRUE(overlapping.ready()) << overlapping.message;
    EXPECT_EQ(overlapping.branches, (std::vector<std::vector<std::uint64_t>>{{0, 1}}));
    ASSERT_EQ(overlapping.contacts.size(), 1u);
    EXPECT_EQ(overlapping.contacts[0].first, 0u);
    EXPECT_EQ(overlapping.contacts[0].second, 1u);
    EXPECT_TRUE(overlapping.contacts[0].chart.certified);
    EXPECT_GT(overlapping.charts[0].box[2].lo, overlapping.charts[1].box[2].lo);

    SurfaceIntersectionChart left = circleBox(0.3, 0.6);
    SurfaceIntersectionChart right = circleBox(0.6, 0.9);
    const IntersectionBranchConnection touching = connect({left, right});
    ASSERT_TRUE(touching.ready()) << touching.message;
    EXPECT_EQ(touching.branches.size(), 1u);

    const IntersectionBranchConnection apart = connect({circleBox(0.2, 0.4), circleBox(0.9, 1.2)});
    ASSERT_TRUE(apart.ready()) << apart.message;
    EXPECT_EQ(apart.branches, (std::vector<std::vector<std::uint64_t>>{{0}, {1}}));
    EXPECT_TRUE(apart.contacts.empty());
}

TEST(ChartConnection, TheInputsCertifiedFlagIsNeverTrusted) {
    SurfaceIntersectionChart unmarked = circleBox(0.3, 0.6);
    unmarked.certified = false;
    unmarked.graphAxis = 3;
    unmarked.reason = "anything";
    const IntersectionBranchConnection accepted = connect({unmarked});
    ASSERT_TRUE(accepted.ready());
    EXPECT_TRUE(accepted.charts[0].certified);

    SurfaceIntersectionChart empty = circleBox(0.3, 0.6);
    empty.box[3] = {-0.5, -0.4};  // a latitude band the plane never reaches
    empty.certified = true;
    expectFailed(connect({circleBox(0.3, 0.6), empty}), "intersection_uncertified_chart",
                 "A local intersection chart could not be certified");
}

TEST(ChartConnection, BudgetsValidationAndCancellation) {
    const std::vector<SurfaceIntersectionChart> twins{circleBox(0.3, 0.6), circleBox(0.3, 0.6)};
    EXPECT_TRUE(connect(twins, 2).ready());
    expectFailed(connect(twins, 1), "intersection_chart_budget", "Intersection chart budget exceeded");
    expectFailed(connect(twins, 0), "intersection_invalid_charts",
                 "Branch connection requires a nonempty chart cover and positive limits");
    expectFailed(connect({}, 512), "intersection_invalid_charts",
                 "Branch connection requires a nonempty chart cover and positive limits");

    int calls = 0;
    expectFailed(connect(twins, 512,
                         [&calls] {
                             ++calls;
                             return true;
                         }),
                 "intersection_cancelled", "Branch connection cancelled");
    EXPECT_EQ(calls, 1);
    // Cancelled later, during the pair examination: asked once more, never after.
    calls = 0;
    expectFailed(connect({circleBox(0.3, 0.7), circleBox(0.6, 1.0)}, 512, [&calls] { return ++calls == 3; }),
                 "intersection_cancelled", "Branch connection cancelled");
    EXPECT_EQ(calls, 3);

    SurfaceIntersectionChart broken = circleBox(0.3, 0.6);
    broken.box[0] = {-1e308, 1.7e308};  // a width that overflows
    const IntersectionBranchConnection overflow = connect({broken});
    EXPECT_EQ(overflow.code, "intersection_uncertified_chart");
}

TEST(ChartPairSearch, ProbeAndSearchAlongTheSourceAxis) {
    const SurfaceIntersectionChart p = certifyAnyGraphChart(cuttingPlane(), circleBox(0.3, 0.7).rectangle1(),
                                                            unitSphere(), circleBox(0.3, 0.7).rectangle2());
    ASSERT_TRUE(p.certified);
    int calls = 0;
    const std::function<bool()> counting = [&calls] {
        ++calls;
        return false;
    };
    // No shared range on p's axis: separated without refining or asking.
    SurfaceIntersectionChart farOnAxis = p;
    farOnAxis.box[p.graphAxis] = {p.box[p.graphAxis].hi + 1, p.box[p.graphAxis].hi + 2};
    const ChartSeparationProbe none = probeChartSeparation(cuttingPlane(), unitSphere(), p, farOnAxis, counting);
    EXPECT_TRUE(none.separated);
    EXPECT_FALSE(none.chart.certified);
    EXPECT_FALSE(searchChartConnection(cuttingPlane(), unitSphere(), p, farOnAxis, counting).certified);
    EXPECT_EQ(calls, 0);

    // A target overlapping p's branch: the search finds a refinement inside it.
    const SurfaceIntersectionChart q = circleBox(0.6, 1.0);
    const SurfaceIntersectionChart joined = searchChartConnection(cuttingPlane(), unitSphere(), p, q, counting);
    ASSERT_TRUE(joined.certified);
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(joined.box[k].lo, q.box[k].lo);
        EXPECT_LE(joined.box[k].hi, q.box[k].hi);
    }
    EXPECT_GT(calls, 0);

    // A target box beside the branch (same longitudes, other latitudes) is
    // separated by the probe.
    SurfaceIntersectionChart beside = circleBox(0.4, 0.6);
    beside.box[3] = {0.9, 1.0};
    EXPECT_TRUE(probeChartSeparation(cuttingPlane(), unitSphere(), p, beside, {}).separated);

    // Cancelled: neither separation nor a connection.
    const std::function<bool()> stop = [] { return true; };
    const ChartSeparationProbe cancelled = probeChartSeparation(cuttingPlane(), unitSphere(), p, q, stop);
    EXPECT_FALSE(cancelled.separated);
    EXPECT_FALSE(searchChartConnection(cuttingPlane(), unitSphere(), p, q, stop).certified);
}

// The outer equator (radius 2.5) where the plane z = 0 cuts a torus; the
// torus's angle u is pi at +x, so arcs round +x stay inside its domain.
AnalyticSurface flatPlane() { return PlanarSurface(kId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)); }
AnalyticSurface ringTorus() {
    return ToroidalSurface(kId, AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(-1, 0, 0)), 2, 0.5,
                           {{0, 2 * kPi}, {-kPi, kPi}});
}
// A box round the equator over plane angles [a, b] (any sign).
SurfaceIntersectionChart equatorBox(double a, double b) {
    const double margin = 0.05;
    double xl = 1e9, xh = -1e9, yl = 1e9, yh = -1e9;
    for (int k = 0; k <= 200; ++k) {
        const double angle = a + (b - a) * k / 200.0;
        xl = std::min(xl, 2.5 * std::cos(angle));
        xh = std::max(xh, 2.5 * std::cos(angle));
        yl = std::min(yl, 2.5 * std::sin(angle));
        yh = std::max(yh, 2.5 * std::sin(angle));
    }
    SurfaceIntersectionChart chart;
    chart.box = {PatchInterval{xl - margin, xh + margin}, PatchInterval{yl - margin, yh + margin},
                 PatchInterval{kPi + a, kPi + b}, PatchInterval{-0.05, 0.05}};
    return chart;
}

// A union hangs the representative of the higher chart's set below that of
// the lower chart, and branches come in the order of their representatives:
// here the middle arc (index 3) joins arc 0 first and arc 2 second, so the
// branch of 0, 2 and 3 is represented by 2 and comes after the lone arc 1.
TEST(ChartConnection, BranchesComeInTheOrderOfTheirRepresentatives) {
    const std::vector<SurfaceIntersectionChart> arcs{equatorBox(-0.55, -0.15), equatorBox(0.15, 0.40),
                                                     equatorBox(-0.2, 0.2), equatorBox(0.47, 0.5)};
    const IntersectionBranchConnection c = connectIntersectionCharts(flatPlane(), ringTorus(), arcs, 512, {});
    ASSERT_TRUE(c.ready()) << c.message;
    ASSERT_EQ(c.charts.size(), 4u);
    // Sorted by the plane's x: the arc below +x, the lone arc, the arc above, the middle.
    EXPECT_EQ(c.charts[0].box[2].lo, kPi - 0.55);
    EXPECT_EQ(c.charts[1].box[2].lo, kPi + 0.47);
    EXPECT_EQ(c.charts[2].box[2].lo, kPi + 0.15);
    EXPECT_EQ(c.charts[3].box[2].lo, kPi - 0.2);
    EXPECT_EQ(c.branches, (std::vector<std::vector<std::uint64_t>>{{1}, {0, 2, 3}}));
    ASSERT_EQ(c.contacts.size(), 2u);
    EXPECT_EQ(c.contacts[0].first, 0u);
    EXPECT_EQ(c.contacts[0].second, 3u);
    EXPECT_EQ(c.contacts[1].first, 2u);
    EXPECT_EQ(c.contacts[1].second, 3u);
}

// ---- Requests of path reconstruction ----

SurfaceIntersectionCover coverOf(std::vector<SurfaceIntersectionChart> charts) {
    SurfaceIntersectionCover cover;
    cover.status = IntersectionCoverStatus::covered;
    cover.charts = std::move(charts);
    return cover;
}

void expectFailedPaths(const IntersectionPaths& paths, const std::string& code, const std::string& message) {
    EXPECT_EQ(paths.code, code);
    EXPECT_EQ(paths.message, message);
    EXPECT_TRUE(paths.paths.empty());
    EXPECT_TRUE(paths.sharedNodes.empty());
}

TEST(IntersectionPathRequests, InvalidRequestsComeFirstThenCancellation) {
    const SurfaceIntersectionCover good = coverOf({circleBox(0.3, 0.6)});
    SurfaceIntersectionCover incomplete = good;
    incomplete.status = IntersectionCoverStatus::unresolved;
    IntersectionPathLimits noCharts;
    noCharts.chartBudget = 0;
    IntersectionPathLimits noSegments;
    noSegments.segmentBudget = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        const SurfaceIntersectionCover& cover;
        double tolerance;
        std::function<CurveId()> ids;
        IntersectionPathLimits limits;
    };
    const Case cases[] = {
        {"incomplete cover", incomplete, 1e-6, counterIds(), {}},
        {"no identities", good, 1e-6, {}, {}},
        {"zero tolerance", good, 0.0, counterIds(), {}},
        {"negative tolerance", good, -1.0, counterIds(), {}},
        {"NaN tolerance", good, nan, counterIds(), {}},
        {"infinite tolerance", good, std::numeric_limits<double>::infinity(), counterIds(), {}},
        {"no chart budget", good, 1e-6, counterIds(), noCharts},
        {"no segment budget", good, 1e-6, counterIds(), noSegments},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        expectFailedPaths(
            reconstructIntersectionPaths(cuttingPlane(), unitSphere(), c.cover, c.tolerance, c.ids, c.limits,
                                         [&calls] {
                                             ++calls;
                                             return true;
                                         }),
            "intersection_paths_invalid", "A complete cover and positive limits are required");
        EXPECT_EQ(calls, 0);
    }
    const std::function<bool()> stop = [] { return true; };
    expectFailedPaths(
        reconstructIntersectionPaths(cuttingPlane(), unitSphere(), coverOf({}), 1e-6, counterIds(), {}, stop),
        "intersection_cancelled", "Path reconstruction cancelled");
    const IntersectionPaths empty =
        reconstructIntersectionPaths(cuttingPlane(), unitSphere(), coverOf({}), 1e-6, counterIds(), {}, {});
    expectFailedPaths(empty, "intersection_paths_ready", "");
}

TEST(IntersectionPathRequests, OneChartGivesOneMonotoneSegment) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const IntersectionPaths result = reconstructIntersectionPaths(
        cuttingPlane(), unitSphere(), coverOf({circleBox(0.3, 0.6)}), 1e-6, counterIds(), {}, {});
    ASSERT_EQ(result.code, "intersection_paths_ready") << result.message;
    EXPECT_EQ(result.message, "Complete monotone chart components reconstructed as shared native paths");
    ASSERT_EQ(result.paths.size(), 1u);
    const OrderedIntersectionPath& path = result.paths[0];
    EXPECT_LT(path.graphAxis, 4u);
    EXPECT_FALSE(path.closed);
    ASSERT_EQ(path.nodes.size(), 2u);
    ASSERT_EQ(path.segments.size(), 1u);
    EXPECT_EQ(path.nodes[0].id, 1u);
    EXPECT_EQ(path.nodes[1].id, 2u);
    EXPECT_TRUE(path.segments[0].sameSense);
    EXPECT_EQ(path.segments[0].curve.curve.id(), CurveId(7, 1));
    EXPECT_TRUE(result.sharedNodes.empty());
}

TEST(IntersectionPathRequests, BudgetsIdentitiesAndFitFailuresKeepTheirCodes) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    // Two charts of one branch; the monotone path cuts them into three pieces
    // at their four axis ends unless adjacent pieces merge.
    const SurfaceIntersectionCover cover = coverOf({circleBox(0.3, 0.7), circleBox(0.6, 1.0)});
    const IntersectionPaths reference =
        reconstructIntersectionPaths(cuttingPlane(), unitSphere(), cover, 1e-6, counterIds(), {}, {});
    ASSERT_EQ(reference.code, "intersection_paths_ready") << reference.message;
    ASSERT_EQ(reference.paths.size(), 1u);
    const std::uint64_t pieces = reference.paths[0].segments.size();
    ASSERT_GE(pieces, 2u);

    IntersectionPathLimits exact;
    exact.segmentBudget = pieces;
    EXPECT_EQ(reconstructIntersectionPaths(cuttingPlane(), unitSphere(), cover, 1e-6, counterIds(), exact, {}).code,
              "intersection_paths_ready");
    IntersectionPathLimits short1;
    short1.segmentBudget = pieces - 1;
    expectFailedPaths(reconstructIntersectionPaths(cuttingPlane(), unitSphere(), cover, 1e-6, counterIds(), short1, {}),
                      "intersection_path_budget", "Native path segment budget exceeded");

    const std::function<CurveId()> repeating = [] { return CurveId(7, 1); };
    const std::function<CurveId()> invalid = [] { return CurveId(0, 1); };
    expectFailedPaths(reconstructIntersectionPaths(cuttingPlane(), unitSphere(), cover, 1e-6, repeating, {}, {}),
                      "intersection_path_identity", "Curve identities must be valid and unique");
    expectFailedPaths(reconstructIntersectionPaths(cuttingPlane(), unitSphere(), cover, 1e-6, invalid, {}, {}),
                      "intersection_path_identity", "Curve identities must be valid and unique");

    IntersectionPathLimits starved;
    starved.fit.maxEvaluations = 1;
    expectFailedPaths(
        reconstructIntersectionPaths(cuttingPlane(), unitSphere(), cover, 1e-12, counterIds(), starved, {}),
        "intersection_fit_budget", "Intersection fit work budget exceeded");

    // A cancel that arrives while the fits are being read back.
    int calls = 0;
    expectFailedPaths(reconstructIntersectionPaths(cuttingPlane(), unitSphere(), cover, 1e-6, counterIds(), {},
                                                   [&calls] { return ++calls > 6; }),
                      "intersection_cancelled", "Path reconstruction cancelled");
    EXPECT_EQ(calls, 7);
}

// The fits get half the path tolerance below revision 10 and a quarter from
// it on: the path's curve has the knots of a direct fit at that share.
TEST(IntersectionPathRequests, FitToleranceShareFollowsTheRevision) {
    // The cubic error falls sixteenfold per halving of the segments, so this
    // tolerance lies between the fits of 16 and of 32 segments at its two
    // shares; a lenient tangent angle keeps the tangent checks from deciding.
    const double tolerance = 2e-8;
    IntersectionPathLimits limits;
    limits.fit.tangentAngle = 1e-2;
    const SurfaceIntersectionChart box = circleBox(0.3, 0.9);
    for (std::uint32_t r : {9u, 10u}) {
        SCOPED_TRACE("revision " + std::to_string(r));
        const topology::GeometryRevisionScope revision(r);
        EXPECT_EQ(pathFitTolerance(1.0), r < 10 ? 0.5 : 0.25);
        const IntersectionPaths paths = reconstructIntersectionPaths(cuttingPlane(), unitSphere(), coverOf({box}),
                                                                     tolerance, counterIds(), limits, {});
        ASSERT_EQ(paths.code, "intersection_paths_ready") << paths.message;
        ASSERT_EQ(paths.paths.size(), 1u);
        ASSERT_EQ(paths.paths[0].segments.size(), 1u);
        const IntersectionPathSegment& segment = paths.paths[0].segments[0];
        const auto fittedKnots = [&](double share) {
            const IntersectionCurveFit fit = fitIntersectionCurve(cuttingPlane(), unitSphere(), segment.chart,
                                                                  CurveId(9, 9), tolerance * share, limits.fit, {});
            return fit.curve ? fit.curve->curve.knotValues() : std::vector<double>{};
        };
        const std::vector<double> half = fittedKnots(0.5);
        const std::vector<double> quarter = fittedKnots(0.25);
        ASSERT_NE(half.size(), quarter.size())
            << "the two shares must give different fits for this check to mean anything";
        EXPECT_EQ(segment.curve.curve.knotValues(), r < 10 ? half : quarter);
    }
}

// Callbacks that throw, and a chart that is a single point, end in a status
// like any other failure: nothing escapes.
TEST(IntersectionPathRequests, HostileCallbacksAndPointBranches) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const SurfaceIntersectionCover cover = coverOf({circleBox(0.3, 0.6)});
    const std::function<bool()> throwingCancel = []() -> bool { throw std::runtime_error("cancel broke"); };
    expectFailedPaths(
        reconstructIntersectionPaths(cuttingPlane(), unitSphere(), cover, 1e-6, counterIds(), {}, throwingCancel),
        "intersection_path_failure", "cancel broke");
    const std::function<CurveId()> throwingIds = []() -> CurveId { throw std::length_error("no more ids"); };
    expectFailedPaths(reconstructIntersectionPaths(cuttingPlane(), unitSphere(), cover, 1e-6, throwingIds, {}, {}),
                      "intersection_path_failure", "no more ids");

    // A box that is a single longitude holds one point, which no graph chart
    // certifies: the cover is refused rather than turned into a path.
    SurfaceIntersectionChart point = circleBox(0.3, 0.6);
    point.box[2] = {0.45, 0.45};
    expectFailedPaths(
        reconstructIntersectionPaths(cuttingPlane(), unitSphere(), coverOf({point}), 1e-6, counterIds(), {}, {}),
        "intersection_uncertified_chart", "A local intersection chart could not be certified");
}

}  // namespace
}  // namespace morvi::geometry
