// The intersection cover's statuses and budgets, the Boolean-wide work
// counter shared by parallel covers, chart refinement, and the contact
// candidates of two patches.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "geometry/intersection/budgeted_cover.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/intersection_cover.h"
#include "geometry/intersection/surface_pair_contact.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/intersection/cover_truth.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry {
namespace {

using test::kId;
using test::kPi;
using test::kZAxis;
using test::sphereAt;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using CoverStatus = IntersectionCoverStatus;

const SurfaceParameterDomain kSphereRectangle{{0, 2 * kPi}, {-kPi / 2, kPi / 2}};

// A flat sheet z = height over [0, 3]^2 with `spansU` by `spansV` knot spans.
AnalyticSurface flatSheet(double height, int spansU, int spansV) {
    const int rows = spansU + 1;
    const int columns = spansV + 1;
    ControlNet net(rows);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) net[i].emplace_back(3.0 * i / spansU, 3.0 * j / spansV, height);
    }
    std::vector<double> valuesU, valuesV;
    std::vector<std::uint32_t> multU, multV;
    for (int s = 0; s <= spansU; ++s) {
        valuesU.push_back(static_cast<double>(s) / spansU);
        multU.push_back(s == 0 || s == spansU ? 2 : 1);
    }
    for (int s = 0; s <= spansV; ++s) {
        valuesV.push_back(static_cast<double>(s) / spansV);
        multV.push_back(s == 0 || s == spansV ? 2 : 1);
    }
    return BSplineSurface(kId, 1, 1, net, valuesU, multU, valuesV, multV, false, false, false, false);
}

const SurfaceParameterDomain kUnit{{0, 1}, {0, 1}};

// Two unit spheres 1.2 apart: a circle that needs several charts.
struct MeetingSpheres {
    AnalyticSurface a = sphereAt(Point3(0, 0, 0), 1);
    AnalyticSurface b = sphereAt(Point3(1.2, 0.3, 0.1), 1);
};

TEST(IntersectionCoverLimits, InvalidLimitsAreRefusedBeforeCancelIsAsked) {
    MeetingSpheres s;
    struct Case {
        const char* name;
        IntersectionCoverLimits limits;
    };
    const Case cases[] = {
        {"depth 0", {200000, 512, 20000, 0}}, {"depth 129", {200000, 512, 20000, 129}},
        {"no work", {0, 512, 20000, 64}},     {"no charts", {200000, 0, 20000, 64}},
        {"no cells", {200000, 512, 0, 64}},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const SurfaceIntersectionCover cover =
            coverSurfaceIntersection(s.a, kSphereRectangle, s.b, kSphereRectangle, c.limits, [&] {
                asked = true;
                return true;
            });
        EXPECT_EQ(cover.status, CoverStatus::invalidInput) << c.name;
        EXPECT_EQ(cover.message, "Invalid automatic intersection cover limits") << c.name;
        EXPECT_FALSE(asked) << c.name;
    }
    const IntersectionCoverLimits edges[] = {{1, 1, 1, 1}, {1, 1, 1, 128}};
    for (const IntersectionCoverLimits& limits : edges) {
        const SurfaceIntersectionCover cover =
            coverSurfaceIntersection(s.a, kSphereRectangle, s.b, kSphereRectangle, limits, {});
        EXPECT_NE(cover.status, CoverStatus::invalidInput) << cover.message;
    }
}

TEST(IntersectionCoverLimits, HostileRectanglesAreInvalidInput) {
    MeetingSpheres s;
    const double inf = std::numeric_limits<double>::infinity();
    const SurfaceParameterDomain bad[] = {
        {{kNaN, 1}, {0, 1}}, {{0, 1}, {1, 0}}, {{0, inf}, {0, 1}}, {{0, 0}, {0, 1}}, {{-inf, 0}, {0, 1}},
    };
    for (const SurfaceParameterDomain& r : bad) {
        const SurfaceIntersectionCover first = coverSurfaceIntersection(s.a, r, s.b, kSphereRectangle, {}, {});
        EXPECT_EQ(first.status, CoverStatus::invalidInput);
        EXPECT_EQ(first.message, "Curve parameter domain must be finite and increasing");
        const SurfaceIntersectionCover second = coverSurfaceIntersection(s.a, kSphereRectangle, s.b, r, {}, {});
        EXPECT_EQ(second.status, CoverStatus::invalidInput);
        EXPECT_TRUE(second.charts.empty());
    }
    // Finite ends whose difference overflows.
    const SurfaceIntersectionCover wide =
        coverSurfaceIntersection(s.a, {{-1.5e308, 1.5e308}, {0, 1}}, s.b, kSphereRectangle, {}, {});
    EXPECT_EQ(wide.status, CoverStatus::invalidInput);
    EXPECT_EQ(wide.message, "Patch parameter range overflow");
    // A spline rectangle outside the spline's own domain.
    const AnalyticSurface sheet = flatSheet(0, 2, 2);
    const SurfaceIntersectionCover outside =
        coverSurfaceIntersection(sheet, {{0, 1.5}, {0, 1}}, s.a, kSphereRectangle, {}, {});
    EXPECT_EQ(outside.status, CoverStatus::invalidInput);
    EXPECT_EQ(outside.message, "Intersection rectangle is outside surface domain");
}

TEST(IntersectionCoverLimits, CancelIsHonouredAtStartAndInsideTheLoop) {
    MeetingSpheres s;
    const SurfaceIntersectionCover atStart =
        coverSurfaceIntersection(s.a, kSphereRectangle, s.b, kSphereRectangle, {}, [] { return true; });
    EXPECT_EQ(atStart.status, CoverStatus::cancelled);
    EXPECT_EQ(atStart.message, "Intersection cover cancelled");
    EXPECT_EQ(atStart.workUsed, 0u);

    for (int pollsBeforeCancel : {1, 5, 40}) {
        int polls = 0;
        const SurfaceIntersectionCover later = coverSurfaceIntersection(
            s.a, kSphereRectangle, s.b, kSphereRectangle, {}, [&] { return ++polls > pollsBeforeCancel; });
        EXPECT_EQ(later.status, CoverStatus::cancelled) << pollsBeforeCancel;
        EXPECT_TRUE(later.charts.empty());
        EXPECT_TRUE(later.nodes.empty());
        if (pollsBeforeCancel > 1) {
            EXPECT_GT(later.workUsed, 0u);
        }
        EXPECT_EQ(polls, pollsBeforeCancel + 1) << "the cover went on after cancel answered true";
    }
}

// The closed-form seeds run before the first cell; a cancel that arrives
// while they work must end the cover there, and a callback that has said
// true once is never asked again.
TEST(IntersectionCoverLimits, CancelReachesIntoTheSeeds) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface torus = ToroidalSurface(kId, kZAxis, 2, 0.5, {{0, 2 * kPi}, {0, 2 * kPi}});
    const AnalyticSurface tangent = PlanarSurface(kId, Point3(1.5, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    int polls = 0;
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(
        tangent, {{-4, 4}, {-4, 4}}, torus, {{0, 2 * kPi}, {0, 2 * kPi}}, {}, [&] { return ++polls >= 3; });
    EXPECT_EQ(cover.status, CoverStatus::cancelled);
    EXPECT_EQ(cover.workUsed, 0u) << "a cell was processed after the cancel";
    EXPECT_EQ(polls, 3);
}

TEST(IntersectionCoverLimits, SeparatedSplinesAreDroppedByTheSpaceTestAlone) {
    // 2 x 3 spans against 3 x 1: six by three initial cells, all apart in space.
    const AnalyticSurface low = flatSheet(0, 2, 3);
    const AnalyticSurface high = flatSheet(1, 3, 1);
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(low, kUnit, high, kUnit, {}, {});
    EXPECT_EQ(cover.status, CoverStatus::empty);
    EXPECT_EQ(cover.message, "Every parameter cell was excluded or covered by a certified graph");
    EXPECT_EQ(cover.workUsed, 18u);
    EXPECT_FALSE(cover.closedForm);
}

TEST(IntersectionCoverLimits, InitialPatchBudgetCountsEveryPair) {
    const AnalyticSurface three = flatSheet(0, 3, 1);
    const AnalyticSurface five = flatSheet(2, 5, 1);
    IntersectionCoverLimits limits;
    limits.cellBudget = 14;
    const SurfaceIntersectionCover refused = coverSurfaceIntersection(three, kUnit, five, kUnit, limits, {});
    EXPECT_EQ(refused.status, CoverStatus::budgetExceeded);
    EXPECT_EQ(refused.message, "Initial intersection patch budget exceeded");
    limits.cellBudget = 15;
    const SurfaceIntersectionCover started = coverSurfaceIntersection(three, kUnit, five, kUnit, limits, {});
    EXPECT_EQ(started.status, CoverStatus::empty) << started.message;
    EXPECT_EQ(started.workUsed, 15u);
}

AnalyticSurface tiltedSheet(double dy) {
    ControlNet net{{Point3(0, dy, 0), Point3(0, 3 + dy, 0)}, {Point3(3, dy, 1), Point3(3, 3 + dy, 1)}};
    return BSplineSurface(kId, 1, 1, net, {0, 1}, {2, 2}, {0, 1}, {2, 2}, false, false, false, false);
}

TEST(IntersectionCoverLimits, WorkBudgetNamesTheCellWhereItRanOut) {
    // A tilted sheet crossing a flat one survives every cheap test.
    const AnalyticSurface flat = flatSheet(0.37, 1, 1);
    const AnalyticSurface tilted = tiltedSheet(0.2);
    IntersectionCoverLimits limits;
    limits.workBudget = 1;
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(flat, kUnit, tilted, kUnit, limits, {});
    EXPECT_EQ(cover.status, CoverStatus::budgetExceeded);
    EXPECT_EQ(cover.message, "Intersection cover work budget exceeded after 0 charts at [0,1] [0,1] [0,1] [0,1]");
    EXPECT_EQ(cover.workUsed, 1u);
    // With room to work the same pair is covered.
    const SurfaceIntersectionCover full = coverSurfaceIntersection(flat, kUnit, tilted, kUnit, {}, {});
    EXPECT_EQ(full.status, CoverStatus::covered) << full.message;
    test::expectCoverHoldsEveryRoot(full, test::sampledIntersection(flat, kUnit, tilted, kUnit));
    for (const SurfaceIntersectionChart& chart : full.charts) test::expectChartIsSound(flat, tilted, chart);
}

// A line that leaves both rectangles through the same corner at once is no
// graph over any parameter of a box clipped there: the cover must say so
// rather than report itself complete.
TEST(IntersectionCoverLimits, BranchLeavingBothRectanglesAtOneCornerIsUnresolved) {
    const AnalyticSurface flat = flatSheet(0.5, 1, 1);
    const AnalyticSurface tilted = tiltedSheet(0.0);
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(flat, kUnit, tilted, kUnit, {}, {});
    EXPECT_EQ(cover.status, CoverStatus::unresolved) << cover.message;
    EXPECT_TRUE(cover.charts.empty());
}

TEST(IntersectionCoverLimits, ChartAndDepthLimitsEndTheCover) {
    MeetingSpheres s;
    IntersectionCoverLimits oneChart;
    oneChart.chartBudget = 1;
    const SurfaceIntersectionCover charts =
        coverSurfaceIntersection(s.a, kSphereRectangle, s.b, kSphereRectangle, oneChart, {});
    EXPECT_EQ(charts.status, CoverStatus::budgetExceeded);
    EXPECT_EQ(charts.message, "Intersection chart budget exceeded");
    EXPECT_TRUE(charts.charts.empty());

    IntersectionCoverLimits shallow;
    shallow.depthLimit = 1;
    const SurfaceIntersectionCover depth =
        coverSurfaceIntersection(s.a, kSphereRectangle, s.b, kSphereRectangle, shallow, {});
    EXPECT_EQ(depth.status, CoverStatus::unresolved);
    EXPECT_EQ(depth.message.rfind("Intersection regularity or a domain event remains unresolved at [", 0), 0u)
        << depth.message;

    IntersectionCoverLimits fewCells;
    fewCells.cellBudget = 2;
    const SurfaceIntersectionCover cells =
        coverSurfaceIntersection(s.a, kSphereRectangle, s.b, kSphereRectangle, fewCells, {});
    EXPECT_EQ(cells.status, CoverStatus::budgetExceeded);
    EXPECT_EQ(cells.message, "Intersection cover subdivision budget exceeded");
}

// Coincident planes never resolve; a rectangle one representable step wide
// in the first parameter has no midpoint to split at.
TEST(IntersectionCoverLimits, SplitWithoutAMidpointIsParameterResolution) {
    const AnalyticSurface a = PlanarSurface(kId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface b = PlanarSurface(kId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const SurfaceIntersectionCover cover =
        coverSurfaceIntersection(a, {{0.5, std::nextafter(0.5, 1.0)}, {0, 1}}, b, {{0, 1}, {0, 1}}, {}, {});
    EXPECT_EQ(cover.status, CoverStatus::numericalBreakdown);
    EXPECT_EQ(cover.message, "Intersection cover reached parameter resolution");
    EXPECT_TRUE(cover.charts.empty());
}

// From revision 16 a plane along a cylinder is answered by its closed form:
// the work is the chart count plus one, also when the answer is empty.
TEST(IntersectionCoverLimits, ClosedFormAnswersCountTheirCharts) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const AnalyticSurface cylinder = CylindricalSurface(kId, kZAxis, 1, {{0, 2 * kPi}, {-2, 2}});
    const SurfaceParameterDomain c{{0, 2 * kPi}, {-2, 2}};
    const SurfaceParameterDomain p{{-3, 3}, {-3, 3}};
    const AnalyticSurface along = PlanarSurface(kId, Point3(0.5, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const SurfaceIntersectionCover lines = coverSurfaceIntersection(along, p, cylinder, c, {}, {});
    EXPECT_EQ(lines.status, CoverStatus::covered);
    EXPECT_TRUE(lines.closedForm);
    EXPECT_EQ(lines.workUsed, lines.charts.size() + 1);
    EXPECT_EQ(lines.message, "The surfaces meet only in the straight lines of their closed form");
    test::expectCoverHoldsEveryRoot(lines, test::sampledIntersection(along, p, cylinder, c));
    const AnalyticSurface away = PlanarSurface(kId, Point3(1.1, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const SurfaceIntersectionCover none = coverSurfaceIntersection(away, p, cylinder, c, {}, {});
    EXPECT_EQ(none.status, CoverStatus::empty);
    EXPECT_TRUE(none.closedForm);
    EXPECT_EQ(none.workUsed, 1u);
    IntersectionCoverLimits oneChart;
    oneChart.chartBudget = 1;
    const SurfaceIntersectionCover crowded = coverSurfaceIntersection(along, p, cylinder, c, oneChart, {});
    EXPECT_EQ(crowded.status, CoverStatus::budgetExceeded);
    EXPECT_EQ(crowded.message, "Intersection chart budget exceeded");
    const topology::GeometryRevisionScope old(15);
    EXPECT_FALSE(coverSurfaceIntersection(along, p, cylinder, c, {}, {}).closedForm);
}

TEST(IntersectionCoverLimits, OverflowingGeometryIsNumericalBreakdown) {
    ControlNet net{{Point3(0, 0, -1e300), Point3(0, 1e300, 1e300)},
                   {Point3(1e300, 0, 1e300), Point3(1e300, 1e300, -1e300)}};
    const AnalyticSurface huge =
        BSplineSurface(kId, 1, 1, net, {0, 1}, {2, 2}, {0, 1}, {2, 2}, false, false, false, false);
    const AnalyticSurface other =
        BSplineSurface(kId, 1, 1, net, {0, 1}, {2, 2}, {0, 1}, {2, 2}, false, false, false, false);
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(huge, kUnit, other, kUnit, {}, {});
    EXPECT_FALSE(cover.complete()) << cover.message;
    EXPECT_TRUE(cover.charts.empty());
}

// --- The work counter one solid Boolean shares ---

struct CounterScope {
    explicit CounterScope(topology::SharedBooleanBudget* counter) : saved(topology::kernelContext().sharedBudget) {
        topology::kernelContext().sharedBudget = counter;
    }
    ~CounterScope() { topology::kernelContext().sharedBudget = saved; }
    topology::SharedBooleanBudget* saved;
};

TEST(BudgetedIntersectionCover, SpentCounterStopsTheCoverAndMarksExhaustion) {
    MeetingSpheres s;
    topology::SharedBooleanBudget counter;
    counter.total = 100;
    counter.consumed = 100;
    const CounterScope scope(&counter);
    bool asked = false;
    const SurfaceIntersectionCover cover =
        budgetedIntersectionCover(s.a, kSphereRectangle, s.b, kSphereRectangle, {}, [&] {
            asked = true;
            return false;
        });
    EXPECT_EQ(cover.status, CoverStatus::budgetExceeded);
    EXPECT_EQ(cover.message, "Boolean work budget exceeded");
    EXPECT_EQ(cover.workUsed, 0u);
    EXPECT_FALSE(asked) << "the cover ran";
    EXPECT_TRUE(counter.exhausted.load());
    EXPECT_EQ(counter.consumed.load(), 100u);
}

TEST(BudgetedIntersectionCover, CounterCapsTheCoverAndIsChargedWhatItSpent) {
    MeetingSpheres s;
    topology::SharedBooleanBudget counter;
    counter.total = 100;
    counter.consumed = 90;
    const CounterScope scope(&counter);
    IntersectionCoverLimits limits;
    limits.workBudget = 50;
    const SurfaceIntersectionCover cover =
        budgetedIntersectionCover(s.a, kSphereRectangle, s.b, kSphereRectangle, limits, {});
    EXPECT_EQ(cover.status, CoverStatus::budgetExceeded);
    EXPECT_EQ(cover.workUsed, 10u);
    EXPECT_EQ(counter.consumed.load(), 100u);
    EXPECT_TRUE(counter.exhausted.load());

    // A counter with room leaves the result as the plain cover gives it and
    // is charged exactly the work used; exhaustion once set stays set.
    topology::SharedBooleanBudget roomy;
    roomy.total = 1000000;
    roomy.exhausted = true;
    const CounterScope inner(&roomy);
    const SurfaceIntersectionCover budgeted =
        budgetedIntersectionCover(s.a, kSphereRectangle, s.b, kSphereRectangle, {}, {});
    topology::kernelContext().sharedBudget = nullptr;
    const SurfaceIntersectionCover plain =
        coverSurfaceIntersection(s.a, kSphereRectangle, s.b, kSphereRectangle, {}, {});
    topology::kernelContext().sharedBudget = &roomy;
    EXPECT_EQ(budgeted.status, CoverStatus::covered);
    EXPECT_EQ(budgeted.workUsed, plain.workUsed);
    EXPECT_EQ(budgeted.charts.size(), plain.charts.size());
    EXPECT_EQ(roomy.consumed.load(), budgeted.workUsed);
    EXPECT_TRUE(roomy.exhausted.load());
}

// Parallel workers of one Boolean draw on one counter: together they may
// never spend more than it holds, and it is charged exactly what they spent.
TEST(BudgetedIntersectionCover, ParallelWorkersNeverShareOneRemainder) {
    topology::SharedBooleanBudget counter;
    counter.total = 700;
    std::atomic<std::uint64_t> spent{0};
    std::atomic<int> exhaustedCovers{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&, w] {
            const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
            const CounterScope scope(&counter);
            const AnalyticSurface a = sphereAt(Point3(0, 0, 0), 1);
            const AnalyticSurface b = sphereAt(Point3(1.2, 0.1 * w, 0.1), 1);
            IntersectionCoverLimits limits;
            limits.workBudget = 300;
            for (int round = 0; round < 3; ++round) {
                const SurfaceIntersectionCover cover =
                    budgetedIntersectionCover(a, kSphereRectangle, b, kSphereRectangle, limits, {});
                spent += cover.workUsed;
                if (cover.status == CoverStatus::budgetExceeded) ++exhaustedCovers;
            }
        });
    }
    for (std::thread& t : workers) t.join();
    EXPECT_LE(spent.load(), counter.total);
    EXPECT_EQ(counter.consumed.load(), spent.load());
    EXPECT_TRUE(counter.exhausted.load());
    EXPECT_GT(exhaustedCovers.load(), 0);
}

TEST(BudgetedIntersectionCover, ReservationGrantsAtMostTheRemainder) {
    topology::SharedBooleanBudget counter;
    counter.total = 10;
    const BudgetReservation first = reserveSharedWork(counter, 6);
    EXPECT_EQ(first.granted, 6u);
    EXPECT_EQ(first.remaining, 10u);
    const BudgetReservation second = reserveSharedWork(counter, 6);
    EXPECT_EQ(second.granted, 4u);
    EXPECT_EQ(second.remaining, 4u);
    EXPECT_FALSE(counter.exhausted.load());
    const BudgetReservation third = reserveSharedWork(counter, 1);
    EXPECT_EQ(third.granted, 0u);
    EXPECT_TRUE(counter.exhausted.load());
    settleSharedWork(counter, first.granted, 2);
    EXPECT_EQ(counter.consumed.load(), 6u);
    EXPECT_TRUE(counter.exhausted.load()) << "exhaustion was cleared";
    // Work reported beyond a grant is charged and past the total marks it.
    topology::SharedBooleanBudget tight;
    tight.total = 3;
    const BudgetReservation all = reserveSharedWork(tight, 3);
    settleSharedWork(tight, all.granted, 5);
    EXPECT_EQ(tight.consumed.load(), 5u);
    EXPECT_TRUE(tight.exhausted.load());
}

// --- Chart refinement ---

struct PerpendicularPlanes {
    // Ground z = 0 and wall x = 0.3: the line (0.3, t, 0), roots (0.3, t, t, 0).
    AnalyticSurface ground = PlanarSurface(kId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    AnalyticSurface wall = PlanarSurface(kId, Point3(0.3, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    SurfaceIntersectionChart chart() const {
        return certifyGraphChart(ground, {{0, 1}, {-1, 1}}, wall, {{-2, 2}, {-0.5, 0.5}}, 1);
    }
};

TEST(IntersectionChartRefinement, PinsAChartToOneGraphValue) {
    PerpendicularPlanes p;
    const SurfaceIntersectionChart chart = p.chart();
    ASSERT_TRUE(chart.certified) << chart.reason;
    const double w = 0.25;
    const SurfaceIntersectionChart pinned = refineIntersectionChart(p.ground, p.wall, chart, {w, w}, 48);
    ASSERT_TRUE(pinned.certified) << pinned.reason;
    EXPECT_EQ(pinned.graphAxis, 1u);
    EXPECT_EQ(pinned.box[1].lo, w);
    EXPECT_EQ(pinned.box[1].hi, w);
    const double root[4] = {0.3, w, w, 0.0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_LE(pinned.box[k].lo, root[k]);
        EXPECT_GE(pinned.box[k].hi, root[k]);
        EXPECT_LT(pinned.box[k].hi - pinned.box[k].lo, 1e-9) << "interval " << k << " was not contracted";
    }
}

TEST(IntersectionChartRefinement, RefusesBadAxesRangesAndBudgets) {
    PerpendicularPlanes p;
    const SurfaceIntersectionChart chart = p.chart();
    ASSERT_TRUE(chart.certified);
    SurfaceIntersectionChart badAxis = chart;
    badAxis.graphAxis = 4;
    EXPECT_EQ(refineIntersectionChart(p.ground, p.wall, badAxis, {0, 0.5}, 8).reason, "Invalid graph axis");

    const double above = std::nextafter(chart.box[1].hi, 2.0);
    struct Case {
        PatchInterval range;
        std::uint32_t iterations;
        const char* reason;
    };
    const Case cases[] = {
        {{0.1, 0.2}, 0, "Invalid chart refinement range or iteration budget"},
        {{0.1, 0.2}, 65, "Invalid chart refinement range or iteration budget"},
        {{0.3, 0.2}, 8, "Invalid chart refinement range or iteration budget"},
        {{kNaN, 0.2}, 8, "Invalid chart refinement range or iteration budget"},
        {{0.5, above}, 8, "Refinement lies outside the certified graph interval"},
        {{-2, -1.5}, 8, "Refinement lies outside the certified graph interval"},
    };
    for (const Case& c : cases) {
        const SurfaceIntersectionChart r = refineIntersectionChart(p.ground, p.wall, chart, c.range, c.iterations);
        EXPECT_FALSE(r.certified);
        EXPECT_EQ(r.reason, c.reason) << c.range.lo << " " << c.range.hi << " " << c.iterations;
    }
    // A box that holds no branch fails the re-certification and says why.
    SurfaceIntersectionChart empty = chart;
    empty.box[0] = {0.5, 1};
    const SurfaceIntersectionChart r = refineIntersectionChart(p.ground, p.wall, empty, {0, 0.5}, 8);
    EXPECT_FALSE(r.certified);
    EXPECT_TRUE(r.excluded);
}

// --- Contact candidates ---

TEST(SurfacePairContact, LimitsCancelAndFarSurfaces) {
    MeetingSpheres s;
    for (double ratio : {0.0, 1.5, kNaN, -0.25}) {
        SurfacePairLimits limits;
        limits.resolutionRatio = ratio;
        const SurfacePairIntersection r =
            intersectSurfacePair(s.a, kSphereRectangle, s.b, kSphereRectangle, limits, {});
        EXPECT_EQ(r.status, SurfacePairStatus::invalidInput) << ratio;
        EXPECT_EQ(r.message, "Invalid intersection limits");
    }
    const SurfacePairIntersection hostile =
        intersectSurfacePair(s.a, {{0, kNaN}, {0, 1}}, s.b, kSphereRectangle, {}, [] { return true; });
    EXPECT_EQ(hostile.status, SurfacePairStatus::invalidInput) << "rectangles are checked before anything else";
    EXPECT_EQ(hostile.message, "Curve parameter domain must be finite and increasing");
    const SurfacePairIntersection outside =
        intersectSurfacePair(flatSheet(0, 2, 2), {{0, 2}, {0, 1}}, s.a, kSphereRectangle, {}, {});
    EXPECT_EQ(outside.status, SurfacePairStatus::invalidInput);
    EXPECT_EQ(outside.message, "Intersection rectangle is outside surface domain");
    const SurfacePairIntersection cancelled =
        intersectSurfacePair(s.a, kSphereRectangle, s.b, kSphereRectangle, {}, [] { return true; });
    EXPECT_EQ(cancelled.status, SurfacePairStatus::cancelled);
    EXPECT_EQ(cancelled.message, "Intersection cancelled");
    EXPECT_EQ(cancelled.workUsed, 0u);

    const SurfacePairIntersection apart =
        intersectSurfacePair(flatSheet(0, 2, 3), kUnit, flatSheet(1, 3, 1), kUnit, {}, {});
    EXPECT_EQ(apart.status, SurfacePairStatus::noContact);
    EXPECT_TRUE(apart.message.empty());
    EXPECT_EQ(apart.workUsed, 18u);

    SurfacePairLimits whole;
    whole.resolutionRatio = 1;
    const SurfacePairIntersection unsplit =
        intersectSurfacePair(flatSheet(0, 2, 1), kUnit, flatSheet(0, 1, 2), kUnit, whole, {});
    EXPECT_EQ(unsplit.status, SurfacePairStatus::candidatesFound);
    EXPECT_EQ(unsplit.candidates.size(), 4u);
    EXPECT_EQ(unsplit.workUsed, 4u);
}

TEST(SurfacePairContact, CandidatesHoldEveryContactPoint) {
    MeetingSpheres s;
    SurfacePairLimits limits;
    limits.resolutionRatio = 0.125;
    const SurfacePairIntersection r = intersectSurfacePair(s.a, kSphereRectangle, s.b, kSphereRectangle, limits, {});
    ASSERT_EQ(r.status, SurfacePairStatus::candidatesFound) << r.message;
    const std::vector<test::Root> roots = test::sampledIntersection(s.a, kSphereRectangle, s.b, kSphereRectangle);
    ASSERT_FALSE(roots.empty());
    for (const test::Root& x : roots) {
        bool held = false;
        for (const SurfacePairCandidate& c : r.candidates) held = held || test::rootInBox(x, c.box);
        ASSERT_TRUE(held) << test::describeRoot(x);
    }
    for (const SurfacePairCandidate& c : r.candidates) {
        for (int k = 0; k < 4; ++k) EXPECT_FALSE(c.bounds1.isEmpty() || c.bounds2.isEmpty());
        EXPECT_FALSE(boundingBoxesDisjoint(c.bounds1, c.bounds2));
    }
}

TEST(SurfacePairContact, BudgetsEndTheSearchAndKeepTheWork) {
    MeetingSpheres s;
    SurfacePairLimits shallow;
    shallow.depthLimit = 1;
    const SurfacePairIntersection depth =
        intersectSurfacePair(s.a, kSphereRectangle, s.b, kSphereRectangle, shallow, {});
    EXPECT_EQ(depth.status, SurfacePairStatus::budgetExceeded);
    EXPECT_EQ(depth.message, "Intersection subdivision budget exceeded");
    EXPECT_TRUE(depth.candidates.empty());
    EXPECT_GT(depth.workUsed, 0u);

    SurfacePairLimits work;
    work.workBudget = 5;
    const SurfacePairIntersection tired = intersectSurfacePair(s.a, kSphereRectangle, s.b, kSphereRectangle, work, {});
    EXPECT_EQ(tired.status, SurfacePairStatus::budgetExceeded);
    EXPECT_EQ(tired.message, "Intersection work budget exceeded");
    EXPECT_EQ(tired.workUsed, 5u);

    SurfacePairLimits fewCandidates;
    fewCandidates.candidateBudget = 3;
    const SurfacePairIntersection crowded =
        intersectSurfacePair(s.a, kSphereRectangle, s.b, kSphereRectangle, fewCandidates, {});
    EXPECT_EQ(crowded.status, SurfacePairStatus::budgetExceeded);
    EXPECT_TRUE(crowded.candidates.empty());

    // Five spans in one direction already pass a budget of three knot spans.
    const SurfacePairIntersection spans =
        intersectSurfacePair(flatSheet(0, 3, 1), kUnit, flatSheet(0, 5, 1), kUnit, fewCandidates, {});
    EXPECT_EQ(spans.status, SurfacePairStatus::budgetExceeded);
    EXPECT_EQ(spans.message, "Knot-span budget exceeded");
    SurfacePairLimits fourteen;
    fourteen.candidateBudget = 14;
    const SurfacePairIntersection refused =
        intersectSurfacePair(flatSheet(0, 3, 1), kUnit, flatSheet(0, 5, 1), kUnit, fourteen, {});
    EXPECT_EQ(refused.status, SurfacePairStatus::budgetExceeded);
    EXPECT_EQ(refused.message, "Initial surface-pair budget exceeded");
}

}  // namespace
}  // namespace morvi::geometry
