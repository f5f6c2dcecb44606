// The services around the face-pair step: the parallel item scheme (one
// budget for all items of a launch, outcomes in item order, the cancel
// callback asked on the calling thread only), the pair failure report, and
// the retry helpers (exact p-curve replacement, cylinder narrowing, widened
// domains).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/pcurves/parameter_circle.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/item_work_context.h"
#include "topology/boolean/freeform/pairs/face_pair_retries.h"
#include "topology/boolean/freeform/pairs/pair_failure_report.h"
#include "topology/boolean/freeform/parallel_items.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using freeform_detail::ItemOutcome;
using freeform_detail::parallelFor;
using geometry::ParameterPoint2;

// Items that charge until told to stop spend, together, exactly the launch's
// budget on every thread count: no item can spend what another already did.
TEST(FreeformParallelItems, ItemsOfOneLaunchShareItsBudget) {
    for (const std::uint64_t threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        const geometry::ParallelHardwareThreadsScope hardware(threads);
        auto engine = testing::makeEngine();
        const std::vector<ItemOutcome> outcomes = parallelFor(
            16, 1000, {},
            [&](std::size_t) {
                while (!engine->stopRequested()) {}
            },
            nullptr);
        std::uint64_t total = 0;
        for (const ItemOutcome& outcome : outcomes) {
            total += outcome.workUsed;
            EXPECT_TRUE(outcome.budgetExceeded);
            EXPECT_FALSE(outcome.cancelled);
        }
        EXPECT_EQ(total, 1000u);
        // The items never touched the engine's own counter.
        EXPECT_EQ(engine->workUsed.load(), 0u);
    }
}

TEST(FreeformParallelItems, OutcomesKeepEachItemsFailureIdentitiesAndProgress) {
    const geometry::ParallelHardwareThreadsScope hardware(4);
    auto engine = testing::makeEngine();
    EvaluationProgress progress;
    const std::vector<ItemOutcome> outcomes = parallelFor(
        9, 100, {},
        [&](std::size_t k) {
            for (std::size_t n = 0; n < k; ++n) {
                // Provisional identities, numbered from 1 within each item.
                const CurveId id = engine->issueCurveIdentity();
                if (id.namespaceWord() != freeform_detail::provisionalItemNamespace || id.value() != n + 1)
                    throw std::logic_error("not a provisional identity");
            }
            if (k % 3 == 0) throw Failure("union_test", "item " + std::to_string(k));
        },
        &progress);
    ASSERT_EQ(outcomes.size(), 9u);
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(outcomes[k].idsIssued, k);
        if (k % 3 != 0) {
            EXPECT_FALSE(outcomes[k].failure);
            continue;
        }
        try {
            std::rethrow_exception(outcomes[k].failure);
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), "item " + std::to_string(k));
        }
    }
    // Only the items that returned count as done; the engine issued nothing.
    EXPECT_EQ(progress.completed.load(), 6u);
    EXPECT_EQ(engine->identities.nextValue(), 1u);
}

TEST(FreeformParallelItems, ACancelSeenOnTheCallingThreadStopsEveryItem) {
    const geometry::ParallelHardwareThreadsScope hardware(4);
    auto engine = testing::makeEngine();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> foreignAsk{false};
    std::atomic<int> asks{0};
    const std::function<bool()> cancel = [&] {
        if (std::this_thread::get_id() != caller) foreignAsk.store(true);
        return asks.fetch_add(1) >= 50;
    };
    const std::vector<ItemOutcome> outcomes = parallelFor(
        8, 1u << 30, cancel,
        [&](std::size_t) {
            while (!engine->stopRequested()) {}
        },
        nullptr);
    EXPECT_FALSE(foreignAsk.load());
    for (const ItemOutcome& outcome : outcomes) {
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_FALSE(outcome.budgetExceeded);
    }
}

TEST(FreeformParallelItems, ThreadCountIsBoundByItemsAndHardware) {
    const geometry::ParallelHardwareThreadsScope hardware(64);
    EXPECT_EQ(freeform_detail::parallelItemThreads(3), 3u);
    EXPECT_EQ(freeform_detail::parallelItemThreads(0), 0u);
    const geometry::ParallelHardwareThreadsScope none(0);
    EXPECT_EQ(freeform_detail::parallelItemThreads(5), 1u);
    // No items: nothing runs and nothing is returned.
    int calls = 0;
    EXPECT_TRUE(parallelFor(
                    0, 10, {}, [&](std::size_t) { ++calls; }, nullptr)
                    .empty());
    EXPECT_EQ(calls, 0);
}

// ---- Pair failure reports.

struct ReportFixture {
    std::unique_ptr<Engine> engine;
    std::size_t plane = 0;
    std::size_t sphere = 0;
};

// A sphere of radius 3 and a block whose floor z = 2 cuts it.
ReportFixture reportFixture(double floor = 2.0) {
    const GeometryRevisionScope scope(24);
    ReportFixture fixture;
    fixture.engine = testing::makeEngine();
    fixture.engine->prepare(std::vector<SolidUnionOperand>{testing::operandOf(testing::makeSphereSolid(70, 3.0), 1),
                                                           testing::blockOperand(2, -4, -4, floor, 4, 4, 5)});
    for (std::size_t i = 0; i < fixture.engine->faces.size(); ++i) {
        const geometry::AnalyticSurface* s = fixture.engine->faceSurface(i);
        if (s->kind() == geometry::SurfaceKind::spherical) fixture.sphere = i;
        const geometry::PlanarSurface* p = fixture.engine->facePlane(i);
        if (p != nullptr && std::fabs(p->placement().origin().z() - floor) < 1e-12 &&
            std::fabs(std::fabs(p->placement().axis().vector().z()) - 1.0) < 1e-12)
            fixture.plane = i;
    }
    return fixture;
}

TEST(FreeformPairFailureReport, NamesThePairAndItsSurfacesAndKeepsTheCode) {
    const ReportFixture f = reportFixture();
    const Engine& e = *f.engine;
    const Failure report =
        freeform_detail::pairFailure(Failure("union_budget", "Freeform Boolean work budget exceeded"), f.sphere,
                                     f.plane, e.brep, e.faces[f.sphere], e.faces[f.plane], e.tolerance);
    EXPECT_EQ(report.code, "union_budget");
    EXPECT_EQ(std::string(report.what()), "Freeform Boolean work budget exceeded (face pair " +
                                              std::to_string(f.sphere) + "," + std::to_string(f.plane) +
                                              "; surfaces 3,0)");
    ASSERT_EQ(report.subjects.size(), 2u);
    EXPECT_EQ(report.subjects[0].sourceFace, e.faces[f.sphere].sourceFace);
    EXPECT_EQ(report.subjects[1].operand, e.faces[f.plane].operand);
    EXPECT_FALSE(report.subjects[0].resultFace.isValid());
    // A stopped pair gets no detail.
    EXPECT_FALSE(report.detail);
}

TEST(FreeformPairFailureReport, DetailDescribesTheClosestSampledPointsOnDemand) {
    struct Case {
        double floor;
        double gap;
    };
    // Touching at the sphere's top (z = 3): the sampled gap is 0; a floor at
    // z = 3.5 leaves a gap of 0.5 at the top.
    for (const Case c : {Case{3.0, 0.0}, Case{3.5, 0.5}}) {
        SCOPED_TRACE(c.floor);
        std::function<std::string()> detail;
        {
            const ReportFixture f = reportFixture(c.floor);
            const Engine& e = *f.engine;
            const Failure report =
                freeform_detail::pairFailure(Failure("union_intersection_cover", "Cover failed"), f.plane, f.sphere,
                                             e.brep, e.faces[f.plane], e.faces[f.sphere], e.tolerance);
            ASSERT_TRUE(report.detail);
            detail = report.detail;
        }
        // The callback owns what it reads: it works after the engine went.
        const std::string text = detail();
        EXPECT_EQ(text.rfind("closest sampled point (", 0), 0u) << text;
        const std::string gap = c.gap == 0.0 ? "gap 0 mm;" : "gap 0.5 mm;";
        EXPECT_NE(text.find(gap), std::string::npos) << text;
        EXPECT_NE(text.find("; first face plane at u "), std::string::npos) << text;
        EXPECT_NE(text.find("; second face sphere at u "), std::string::npos) << text;
        EXPECT_NE(text.find("extent 6 x 6 x 6 mm; tolerance 1e-05 mm"), std::string::npos) << text;
    }
}

// ---- Retry helpers.

geometry::ParametricCurve splineThrough(const std::vector<ParameterPoint2>& points, double lower, double upper) {
    // A clamped B-spline of degree min(3, n - 1) whose knots span [lower, upper].
    const std::uint32_t degree = static_cast<std::uint32_t>(std::min<std::size_t>(3, points.size() - 1));
    const std::size_t spans = points.size() - degree;
    std::vector<double> knots;
    std::vector<std::uint32_t> multiplicities;
    for (std::size_t k = 0; k <= spans; ++k) {
        knots.push_back(lower + (upper - lower) * static_cast<double>(k) / static_cast<double>(spans));
        multiplicities.push_back(k == 0 || k == spans ? degree + 1 : 1);
    }
    return geometry::ParametricCurve(
        geometry::ParameterBSplineCurve(degree, points, knots, multiplicities, false, false));
}

TEST(FreeformPairRetries, FittedPCurvesThatAreLinesOrAngleCirclesBecomeExact) {
    using freeform_detail::simplePCurveReplacement;
    // A straight spline (control points on a line, evenly spaced).
    const auto line = simplePCurveReplacement(splineThrough({{0, 0}, {1, 0.5}, {2, 1.0}, {3, 1.5}}, 0.0, 3.0), 1e-9);
    ASSERT_TRUE(line);
    const auto* exactLine = std::get_if<geometry::ParameterLine>(&line->value());
    ASSERT_NE(exactLine, nullptr);
    EXPECT_NEAR(line->evaluate(1.5).point.v, 0.75, 1e-12);

    // The exact circle of radius 2 about (1, 1) by angle over a quarter turn,
    // and the same arc by arc length: only the first is replaced.
    const double q = std::numbers::pi / 2.0;
    const geometry::ParametricCurve byAngle(
        geometry::ParameterCircle({1, 1}, {2, 0}, {0, 2}, geometry::ParameterDomain{0.0, q}));
    const auto circle = simplePCurveReplacement(byAngle, 1e-9);
    ASSERT_TRUE(circle);
    ASSERT_NE(std::get_if<geometry::ParameterCircle>(&circle->value()), nullptr);
    for (const double t : {0.1, 0.7, 1.3})
        EXPECT_NEAR(std::hypot(circle->evaluate(t).point.u - (1 + 2 * std::cos(t)),
                               circle->evaluate(t).point.v - (1 + 2 * std::sin(t))),
                    0.0, 1e-12);
    std::vector<ParameterPoint2> arc;
    for (int k = 0; k <= 12; ++k) {
        const double a = q * k / 12.0;
        arc.push_back({1 + 2 * std::cos(a), 1 + 2 * std::sin(a)});
    }
    EXPECT_FALSE(simplePCurveReplacement(splineThrough(arc, 0.0, 2.0 * q), 1e-3));
    // A bent curve is neither.
    EXPECT_FALSE(simplePCurveReplacement(splineThrough({{0, 0}, {1, 3}, {2, -1}, {3, 0}}, 0.0, 1.0), 1e-3));

    // Over [0.3, 0.9], where 0.3 + (0.9 - 0.3) rounds past 0.9: the last
    // sample is the domain's end itself, not a parameter the curve refuses.
    ASSERT_GT(0.3 + (0.9 - 0.3), 0.9);
    const geometry::ParametricCurve shortLine(
        geometry::ParameterBSplineCurve(1, {{2, 1}, {4, 2}}, {0.3, 0.9}, {2, 2}, false, false));
    const auto replaced = simplePCurveReplacement(shortLine, 1e-9);
    ASSERT_TRUE(replaced);
    ASSERT_NE(std::get_if<geometry::ParameterLine>(&replaced->value()), nullptr);
    EXPECT_NEAR(replaced->evaluate(0.9).point.u, 4.0, 1e-12);
    EXPECT_NEAR(replaced->evaluate(0.6).point.v, 1.5, 1e-12);
}

TEST(FreeformPairRetries, CylinderDomainsNarrowToWhereASplineCanMeetThem) {
    const GeometryRevisionScope scope(24);
    // The quarter ring's swept faces are exact rational cylinders; the lid
    // box's lid is a spline 2..3 high over [0, 4]^2.
    const testing::LidBox lid = testing::makeLidBox(90, 4, 4, 2, 1);
    const geometry::AnalyticSurface* spline = lid.brep->findSurface(lid.brep->findFace(lid.lid)->surface);
    ASSERT_NE(spline, nullptr);
    auto cylinder = [](double radius) {
        return geometry::CylindricalSurface(
            geometry::SurfaceId(1, 1),
            geometry::AxisPlacement3(geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                     geometry::Direction3(1, 0, 0)),
            radius, geometry::SurfaceParameterDomain{{0.0, 2.0 * std::numbers::pi}, {-10.0, 10.0}});
    };
    const geometry::SurfaceParameterDomain own{{0.0, 2.0 * std::numbers::pi}, {-10.0, 10.0}};
    // The whole net lies within radius 4 sqrt(2): a larger cylinder is never met.
    EXPECT_FALSE(freeform_detail::narrowCylinderDomain(cylinder(6.0), own, *spline, 1e-5));
    const auto narrowed = freeform_detail::narrowCylinderDomain(cylinder(3.0), own, *spline, 1e-5);
    ASSERT_TRUE(narrowed);
    // Heights 2..3 of the net, widened by a quarter of their range.
    EXPECT_NEAR(narrowed->v.lower, 2.0 - 0.2477, 1e-12);
    EXPECT_NEAR(narrowed->v.upper, 3.0 + 0.2477, 1e-12);
    // A control point on the axis (the net's corner at the origin) keeps the
    // whole angular range.
    EXPECT_EQ(narrowed->u.lower, own.u.lower);
    EXPECT_EQ(narrowed->u.upper, own.u.upper);
    // Any other surface kind leaves the domain alone.
    const geometry::AnalyticSurface plane =
        geometry::PlanarSurface(geometry::SurfaceId(1, 2), geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                geometry::Direction3(1, 0, 0));
    const auto same = freeform_detail::narrowCylinderDomain(cylinder(3.0), own, plane, 1e-5);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->v.upper, own.v.upper);
}

TEST(FreeformPairRetries, OnlyPlanesAndCylindersWiden) {
    const ReportFixture f = reportFixture();
    const Engine& e = *f.engine;
    const geometry::SurfaceParameterDomain own = e.faces[f.plane].window;
    const geometry::SurfaceParameterDomain wide = freeform_detail::enlargedFaceDomain(e, f.plane);
    EXPECT_DOUBLE_EQ(wide.u.lower, own.u.lower - 0.0477 * (own.u.upper - own.u.lower));
    EXPECT_DOUBLE_EQ(wide.v.upper, own.v.upper + 0.0477 * (own.v.upper - own.v.lower));
    const geometry::SurfaceParameterDomain sphere = freeform_detail::enlargedFaceDomain(e, f.sphere);
    EXPECT_EQ(sphere.u.lower, e.faces[f.sphere].window.u.lower);
    EXPECT_EQ(sphere.v.upper, e.faces[f.sphere].window.v.upper);
}

}  // namespace
}  // namespace morvi::topology

namespace morvi::topology {
namespace {

// The torus of radii 5 and 1 about z is one face whose tube-angle range
// [0, 2 pi] ends on its outer equator, the circle of radius 6 at z = 0. A
// block floor at z = 0 that stays inside that circle pulls both ends of the
// range 1e-4 off the circle; a floor that reaches over the circle, or a
// floor off the equator, gives no domains.
TEST(FreeformPairRetries, EdgeCircleDomainsKeepAPlaneOffATorusBoundaryCircle) {
    const GeometryRevisionScope scope(24);
    struct Case {
        double half;
        double floor;
        bool moved;
    };
    for (const Case c : {Case{2.0, 0.0, true}, Case{7.0, 0.0, false}, Case{2.0, 0.5, false}}) {
        SCOPED_TRACE(c.half);
        SCOPED_TRACE(c.floor);
        auto engine = testing::makeEngine();
        engine->prepare(
            std::vector<SolidUnionOperand>{testing::operandOf(testing::makeTorusSolid(71, 5.0, 1.0), 1),
                                           testing::blockOperand(2, -c.half, -c.half, c.floor, c.half, c.half, 3.0)});
        std::optional<std::size_t> floor;
        std::optional<std::size_t> torus;
        for (std::size_t i = 0; i < engine->faces.size(); ++i) {
            if (engine->faceSurface(i)->kind() == geometry::SurfaceKind::toroidal) torus = i;
            const geometry::PlanarSurface* p = engine->facePlane(i);
            if (p != nullptr && std::fabs(p->placement().origin().z() - c.floor) < 1e-12 &&
                std::fabs(std::fabs(p->placement().axis().vector().z()) - 1.0) < 1e-12)
                floor = i;
        }
        ASSERT_TRUE(floor && torus);
        const geometry::ParameterDomain own = engine->faces[*torus].window.v;
        ASSERT_NEAR(own.upper - own.lower, 2.0 * std::numbers::pi, 1e-12);
        for (const bool planeFirst : {true, false}) {
            const auto domains =
                planeFirst ? engine->edgeCircleDomains(*floor, *torus) : engine->edgeCircleDomains(*torus, *floor);
            ASSERT_EQ(domains.has_value(), c.moved);
            if (!domains) continue;
            // The plane keeps its own domain, the torus loses 1e-4 at both
            // ends of its tube-angle range, whichever face comes first.
            const geometry::SurfaceParameterDomain& plane = planeFirst ? domains->first : domains->second;
            const geometry::SurfaceParameterDomain& shrunk = planeFirst ? domains->second : domains->first;
            EXPECT_EQ(plane.v.upper, engine->faces[*floor].window.v.upper);
            EXPECT_DOUBLE_EQ(shrunk.v.lower, own.lower + 1e-4);
            EXPECT_DOUBLE_EQ(shrunk.v.upper, own.upper - 1e-4);
            EXPECT_EQ(shrunk.u.upper, engine->faces[*torus].window.u.upper);
        }
    }
}

}  // namespace
}  // namespace morvi::topology
