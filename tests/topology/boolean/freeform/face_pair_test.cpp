// The face-pair step of the freeform engine, through Engine::run on prepared
// operands: the stretches it finds inside both faces are checked against the
// exact intersection curves of planes, cylinders, spheres and exact-rational
// spline cylinders (their lengths and that every point lies on both exact
// surfaces), and everything the step leaves behind is compared bit for bit
// across thread counts.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using freeform_detail::PairIntersection;
using freeform_detail::PairTrimInterval;
using geometry::Point3;
using testing::pi;

struct PairRun {
    std::unique_ptr<Engine> engine;
    std::vector<PairIntersection> pairs;
    // The code and text of the failure the step threw, if it did.
    std::string failure;
};

// Prepares the operands and runs the contact stages under `revision`; the
// face pairs then get `budget` work units of their own (all that is left
// when none is given).
std::unique_ptr<Engine> stagedEngine(const std::vector<SolidUnionOperand>& operands, std::function<bool()> cancel = {},
                                     std::optional<std::uint64_t> budget = std::nullopt) {
    auto engine = testing::makeEngine({}, std::move(cancel));
    engine->prepare(operands);
    testing::runFreeformContactStages(*engine);
    if (budget) engine->workLimit = engine->workUsed.load() + *budget;
    return engine;
}

// The contact stages and the face pairs under `revision`, keeping every pair
// handed to the shared-cut step.
PairRun runPairs(const std::vector<SolidUnionOperand>& operands, std::uint32_t revision = 24,
                 std::optional<std::uint64_t> budget = std::nullopt) {
    const GeometryRevisionScope scope(revision);
    PairRun run;
    run.engine = stagedEngine(operands, {}, budget);
    try {
        run.engine->run([&run](PairIntersection& pair) { run.pairs.push_back(std::move(pair)); });
    } catch (const Failure& failure) {
        run.failure = failure.code + ": " + failure.what();
    }
    return run;
}

bool insideBoth(const PairTrimInterval& interval) {
    return interval.insideA && interval.resolvedA && interval.insideB && interval.resolvedB;
}

// The length of the stretch by 256-step polyline, and the largest residual of
// its points against the exact surfaces (`onA`, `onB` give signed distances).
struct StretchMeasure {
    double length = 0.0;
    double residual = 0.0;
};

StretchMeasure measureInsideBoth(const std::vector<PairIntersection>& pairs,
                                 const std::function<double(const Point3&)>& residual) {
    StretchMeasure measure;
    for (const PairIntersection& pair : pairs) {
        for (const PairTrimInterval& interval : pair.intervals) {
            if (!insideBoth(interval)) continue;
            const geometry::BSplineCurve& curve = pair.piece(interval.piece).curve.curve;
            const double lo = interval.start.upper;
            const double hi = interval.end.lower;
            Point3 previous = curve.evaluate(lo).point;
            for (int k = 1; k <= 256; ++k) {
                const Point3 p = curve.evaluate(lo + (hi - lo) * k / 256.0).point;
                measure.length += (p - previous).length();
                measure.residual = std::max(measure.residual, residual(p));
                previous = p;
            }
        }
    }
    return measure;
}

double radialDistance(const Point3& p, double cx, double cy) { return std::hypot(p.x() - cx, p.y() - cy); }

// The lid of makeLidBox(4, 4, 2, bump 1) is z = 2 + (2u(1 - u))(2v(1 - v))
// with u = x / 4, v = y / 4; its section by the plane x = 1.5 runs over
// y in [0, 4] at height lidSectionHeight(y).
double lidSectionHeight(double y) {
    const double u = 1.5 / 4.0;
    const double v = y / 4.0;
    return 2.0 + (2.0 * u * (1.0 - u)) * (2.0 * v * (1.0 - v));
}

// The arc length of that section, by composite Simpson quadrature of
// sqrt(1 + h'(y)^2) (h' exact).
double lidSectionLength() {
    const double u = 1.5 / 4.0;
    const double a = 2.0 * u * (1.0 - u);
    auto speed = [a](double y) {
        const double slope = a * 2.0 * (1.0 - 2.0 * y / 4.0) / 4.0;
        return std::sqrt(1.0 + slope * slope);
    };
    constexpr int n = 2000;
    double sum = speed(0.0) + speed(4.0);
    for (int k = 1; k < n; ++k) sum += (k % 2 == 1 ? 4.0 : 2.0) * speed(4.0 * k / n);
    return sum * (4.0 / n) / 3.0;
}

TEST(FreeformFacePairs, StretchesInsideBothFacesFollowTheExactIntersection) {
    struct Case {
        const char* name;
        std::vector<SolidUnionOperand> operands;
        double length;
        std::function<double(const Point3&)> residual;
    };
    const double r5 = std::sqrt(5.0);
    const testing::SectorSolid ring = testing::makeSector(80, testing::ringShape());
    const testing::LidBox lid = testing::makeLidBox(90, 4, 4, 2, 1);
    const std::vector<Case> cases = {
        // Two cubes overlapping in a unit corner cube: six unit segments.
        {"corner cubes",
         {testing::blockOperand(1, 0, 0, 0, 2, 2, 2), testing::blockOperand(2, 1, 1, 1, 3, 3, 3)},
         6.0,
         [](const Point3& p) {
             // Each point lies on one face of each cube: two of its
             // coordinates are in {1, 2}.
             int on = 0;
             for (const double c : {p.x(), p.y(), p.z()})
                 if (std::fabs(c - 1.0) < 1e-9 || std::fabs(c - 2.0) < 1e-9) ++on;
             return on >= 2 ? 0.0 : 1.0;
         }},
        // A cylinder through the top and bottom of a block: two full circles.
        {"cylinder through block",
         {testing::blockOperand(1, 0, 0, 0, 2, 2, 2),
          testing::operandOf(testing::makeBandCylinder(60, {1.0, 1.0}, 0.5, -1.0, 3.0, 0.3), 2)},
         2.0 * pi,
         [](const Point3& p) {
             return std::fabs(radialDistance(p, 1, 1) - 0.5) + std::min(std::fabs(p.z()), std::fabs(p.z() - 2.0));
         }},
        // A sphere of radius 3 cut by the floor of a block at z = 2: the
        // circle of radius sqrt(5).
        {"sphere under block",
         {testing::operandOf(testing::makeSphereSolid(70, 3.0), 1), testing::blockOperand(2, -4, -4, 2, 4, 4, 5)},
         2.0 * pi * r5,
         [](const Point3& p) { return std::fabs((p - Point3(0, 0, 0)).length() - 3.0) + std::fabs(p.z() - 2.0); }},
        // A quarter ring with exact rational spline cylinders (radii 2 and
        // 3) under the floor of a block at z = 2: two quarter arcs and the
        // two unit segments of the ring's side planes.
        {"spline ring under block",
         {testing::freeformOperand(ring.brep, ring.body, 1), testing::blockOperand(2, -5, -5, 2, 5, 5, 6)},
         2.5 * pi + 2.0,
         [](const Point3& p) {
             const double r = radialDistance(p, 0, 0);
             const double onWall =
                 std::min({std::fabs(r - 2.0), std::fabs(r - 3.0), std::fabs(p.x()), std::fabs(p.y())});
             return onWall + std::fabs(p.z() - 2.0);
         }},
        // A box with a biquadratic spline lid cut by a plane x = 1.5: the
        // spline section and three straight segments on the box's floor
        // and sides.
        {"spline lid across a block face",
         {testing::freeformOperand(lid.brep, lid.body, 1), testing::blockOperand(2, 1.5, -1, -1, 6, 5, 5)},
         8.0 + lidSectionLength(),
         [](const Point3& p) {
             const double onWall = std::min({std::fabs(p.y()), std::fabs(p.y() - 4.0), std::fabs(p.z()),
                                             std::fabs(p.z() - lidSectionHeight(p.y()))});
             return std::fabs(p.x() - 1.5) + onWall;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PairRun run = runPairs(c.operands);
        ASSERT_EQ(run.failure, "");
        const StretchMeasure measure = measureInsideBoth(run.pairs, c.residual);
        EXPECT_NEAR(measure.length, c.length, 1e-4 * c.length);
        EXPECT_LT(measure.residual, 1e-6);
        // Every pair handed over is of two faces of different operands, in
        // candidate order.
        for (std::size_t k = 0; k < run.pairs.size(); ++k) {
            const PairIntersection& pair = run.pairs[k];
            EXPECT_LT(pair.faceA, pair.faceB);
            EXPECT_FALSE(run.engine->faces[pair.faceA].operand == run.engine->faces[pair.faceB].operand);
            if (k > 0) {
                EXPECT_LT(std::make_pair(run.pairs[k - 1].faceA, run.pairs[k - 1].faceB),
                          std::make_pair(pair.faceA, pair.faceB));
            }
        }
    }
}

// A text of everything the step leaves: the engine's counters and, per
// pair, every interval with its events and materials and the curve's
// control points, all doubles written bit for bit.
std::string fingerprint(const PairRun& run) {
    std::ostringstream out;
    auto bits = [&out](double x) {
        std::uint64_t word = 0;
        std::memcpy(&word, &x, sizeof word);
        out << std::hex << word << std::dec << ' ';
    };
    out << run.failure << '\n' << run.engine->workUsed.load() << ' ' << run.engine->identities.nextValue() << '\n';
    for (const PairIntersection& pair : run.pairs) {
        out << pair.faceA << ',' << pair.faceB << ' ' << pair.paths.paths.size() << '\n';
        for (const PairTrimInterval& interval : pair.intervals) {
            out << interval.piece.path << '.' << interval.piece.segment << ' ';
            for (const freeform_detail::Event* e : {&interval.start, &interval.end}) {
                bits(e->lower);
                bits(e->upper);
                out << e->side << e->trimCrossing << e->key.value_or(0) << e->otherCrossing.has_value() << ' ';
            }
            out << int(interval.insideA) << int(interval.resolvedA) << int(interval.insideB) << int(interval.resolvedB)
                << '\n';
            const geometry::PairedIntersectionCurve& curve = pair.piece(interval.piece).curve;
            out << curve.curve.id().value() << ' ';
            for (const Point3& p : curve.curve.controlPoints()) {
                bits(p.x());
                bits(p.y());
                bits(p.z());
            }
            out << '\n';
        }
    }
    return out.str();
}

// A spline ring, a block, a spline tube and a sphere overlapping each other.
// With `seamOnPlane` the sphere's seam meridian lies in the ring's side plane
// y = 0, a pair the cover cannot certify: the run then fails on that pair.
std::vector<SolidUnionOperand> mixedOperands(bool seamOnPlane = false) {
    const testing::SectorSolid ring = testing::makeSector(80, testing::ringShape());
    const geometry::Transform3 sphereAt =
        seamOnPlane ? geometry::Transform3::identity()
                    : geometry::Transform3::fromMatrix({1, 0, 0, 0.3, 0, 1, 0, 0.2, 0, 0, 1, 1, 0, 0, 0, 1});
    const testing::SectorSolid tube = testing::makeSector(81, testing::tubeShape(3.0, 1.0));
    return {testing::freeformOperand(ring.brep, ring.body, 1), testing::blockOperand(2, -5, -5, 2, 5, 5, 6),
            testing::freeformOperand(
                tube.brep, tube.body, 3,
                geometry::Transform3::fromMatrix({1, 0, 0, 0.2, 0, 1, 0, 0.1, 0, 0, 1, 1.5, 0, 0, 0, 1})),
            testing::operandOf(testing::makeSphereSolid(70, 2.5), 4, sphereAt)};
}

TEST(FreeformFacePairs, ResultsWorkAndIdentitiesAreTheSameOnEveryThreadCount) {
    struct Case {
        const char* name;
        std::vector<SolidUnionOperand> operands;
        bool fails;
    };
    // The mixed operands' swept faces are recognised as cylinders, tori and
    // planes; the lid box keeps a true spline face, cut by two crossing
    // blocks.
    const testing::LidBox lid = testing::makeLidBox(90, 4, 4, 2, 1);
    const std::vector<Case> cases = {
        {"mixed", mixedOperands(false), false},
        {"sphere seam on a plane", mixedOperands(true), true},
        {"spline lid",
         {testing::freeformOperand(lid.brep, lid.body, 1), testing::blockOperand(2, 1.5, -1, -1, 6, 5, 5),
          testing::blockOperand(3, -1, 1.25, 1, 5, 2.75, 5)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reference;
        for (const std::uint64_t threads : {1u, 2u, 4u, 8u}) {
            SCOPED_TRACE(threads);
            const geometry::ParallelHardwareThreadsScope hardware(threads);
            const PairRun run = runPairs(c.operands);
            EXPECT_EQ(run.failure.empty(), !c.fails) << run.failure;
            ASSERT_FALSE(run.pairs.empty());
            const std::string print = fingerprint(run);
            if (reference.empty()) {
                reference = print;
            } else {
                EXPECT_EQ(print, reference);
            }
        }
    }
}

TEST(FreeformFacePairs, ProgressCountsTheCandidatePairs) {
    EvaluationProgress progress;
    topology::kernelContext().progress = &progress;
    const PairRun run =
        runPairs({testing::blockOperand(1, 0, 0, 0, 2, 2, 2), testing::blockOperand(2, 1, 1, 1, 3, 3, 3)});
    topology::kernelContext().progress = nullptr;
    EXPECT_EQ(progress.stage.load(), 2);
    // Every candidate of two cubes computes without a failure; all but the
    // coplanar-free parallel ones reach the sink too.
    EXPECT_GT(progress.total.load(), 0u);
    EXPECT_EQ(progress.completed.load(), progress.total.load());
    EXPECT_EQ(run.pairs.size(), progress.total.load());
}

// Separated operands: no pair meets, and the step leaves the engine's work
// counter where the candidate tests left it.
TEST(FreeformFacePairs, SeparatedOperandsHandOverEmptyPairs) {
    const PairRun run =
        runPairs({testing::blockOperand(1, 0, 0, 0, 1, 1, 1), testing::blockOperand(2, 5, 5, 5, 6, 6, 6)});
    EXPECT_TRUE(run.failure.empty()) << run.failure;
    for (const PairIntersection& pair : run.pairs) EXPECT_TRUE(pair.intervals.empty());
}

// The pairs' provisional identities are charged to the engine's counter in
// candidate order; at the end of its range the merge runs out of them, and
// that is no pair failure.
TEST(FreeformFacePairs, TheMergeRunsOutOfIdentitiesAtTheEndOfTheRange) {
    const GeometryRevisionScope scope(24);
    const std::vector<SolidUnionOperand> cubes{testing::blockOperand(1, 0, 0, 0, 2, 2, 2),
                                               testing::blockOperand(2, 1, 1, 1, 3, 3, 3)};
    auto counting = stagedEngine(cubes);
    const std::uint64_t first = counting->identities.nextValue();
    counting->run([](PairIntersection&) {});
    const std::uint64_t issued = counting->identities.nextValue() - first;
    ASSERT_GT(issued, 1u);

    auto engine = stagedEngine(cubes);
    engine->identities = geometry::IdentifierGenerator(500, std::numeric_limits<std::uint64_t>::max() - issued + 2);
    try {
        engine->run([](PairIntersection&) {});
        ADD_FAILURE() << "the identities did not run out";
    } catch (const std::overflow_error& error) {
        EXPECT_STREQ(error.what(), "ID sequence exhausted");
    }
}

TEST(FreeformFacePairs, ASpentBudgetFailsThePairItRunsOutOnThroughItsReport) {
    for (const std::uint64_t budget : {0u, 40u, 400u}) {
        SCOPED_TRACE(budget);
        const PairRun run = runPairs(mixedOperands(), 24, budget);
        EXPECT_EQ(run.failure.rfind("union_budget: Freeform Boolean work budget exceeded (face pair ", 0), 0u)
            << run.failure;
        EXPECT_TRUE(run.engine->budgetExceeded.load());
    }
    // The report names the pair and its faces and has no detail.
    const GeometryRevisionScope scope(24);
    auto engine = stagedEngine(mixedOperands(), {}, 0);
    try {
        engine->run([](PairIntersection&) {});
        ADD_FAILURE() << "a spent budget went unnoticed";
    } catch (const Failure& failure) {
        ASSERT_EQ(failure.subjects.size(), 2u);
        EXPECT_FALSE(failure.detail);
        EXPECT_TRUE((failure.subjects[0].operand == IdentityWords{1, 1}));
    }
}

TEST(FreeformFacePairs, TheItemsOfOneRunTogetherStayWithinItsBudget) {
    // A budget far below what the pairs need: whatever the thread count, the
    // engine is never charged more than it had, and the launch's shared
    // counter keeps the items from spending the remainder several times.
    constexpr std::uint64_t budget = 20000;
    for (const std::uint64_t threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        const geometry::ParallelHardwareThreadsScope hardware(threads);
        const PairRun run = runPairs(mixedOperands(), 24, budget);
        EXPECT_EQ(run.failure.rfind("union_budget", 0), 0u) << run.failure;
        EXPECT_LE(run.engine->workUsed.load(), run.engine->workLimit);
        EXPECT_TRUE(run.engine->budgetExceeded.load());
    }
}

TEST(FreeformFacePairs, CancellingFromAnotherThreadStopsTheRunPromptly) {
    std::atomic<bool> stop{false};
    std::mutex callers;
    std::set<std::thread::id> askedOn;
    const auto cancel = [&] {
        {
            const std::lock_guard<std::mutex> lock(callers);
            askedOn.insert(std::this_thread::get_id());
        }
        return stop.load();
    };
    const geometry::ParallelHardwareThreadsScope hardware(4);
    const GeometryRevisionScope scope(24);
    auto engine = stagedEngine(mixedOperands(), cancel);
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stoppedAt = std::chrono::steady_clock::now();
        stop.store(true);
    });
    std::string code;
    try {
        engine->run([](PairIntersection&) {});
    } catch (const Failure& failure) {
        code = failure.code;
    }
    const auto returnedAt = std::chrono::steady_clock::now();
    canceller.join();
    // A run that finished before the cancel came is no failure of the rule;
    // one that was cancelled reports it as a cancellation.
    if (!code.empty()) {
        EXPECT_EQ(code, "union_cancelled");
        EXPECT_TRUE(engine->cancelled.load());
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - stoppedAt);
        RecordProperty("cancel_latency_ms", static_cast<int>(waited.count()));
        // Items poll their stop flag at every work unit; the run returns as
        // soon as the items in flight have noticed it.
        EXPECT_LT(waited.count(), 1000);
    }
    // Only the thread that runs the Boolean ever asks the callback.
    EXPECT_EQ(askedOn.size(), 1u);
    EXPECT_EQ(*askedOn.begin(), std::this_thread::get_id());
}

}  // namespace
}  // namespace morvi::topology

#ifdef MORVI_TEST_WITH_OCCT

#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>

#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/reference_spline_sectors.h"

namespace morvi::topology {
namespace {

gp_Pnt occtPoint(const Point3& p) { return gp_Pnt(p.x(), p.y(), p.z()); }

// The reference library's copy of a plane, sphere or non-rational spline.
Handle(Geom_Surface) occtSurface(const geometry::AnalyticSurface& surface) {
    if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value())) {
        const geometry::Vector3 n = plane->placement().axis().vector();
        return new Geom_Plane(occtPoint(plane->placement().origin()), gp_Dir(n.x(), n.y(), n.z()));
    }
    if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface.value())) {
        const geometry::Vector3 z = sphere->placement().axis().vector();
        const geometry::Vector3 x = sphere->placement().xDirection().vector();
        return new Geom_SphericalSurface(
            gp_Ax3(occtPoint(sphere->placement().origin()), gp_Dir(z.x(), z.y(), z.z()), gp_Dir(x.x(), x.y(), x.z())),
            sphere->radius());
    }
    return testing::referenceSplineSurface(std::get<geometry::BSplineSurface>(surface.value()));
}

// Every point of every stretch inside both faces lies on a section curve the
// reference library computes for the same two surfaces.
TEST(FreeformFacePairs, StretchesLieOnTheReferenceLibrarysSectionCurves) {
    const testing::LidBox lid = testing::makeLidBox(90, 4, 4, 2, 1);
    const std::vector<std::vector<SolidUnionOperand>> cases = {
        {testing::freeformOperand(lid.brep, lid.body, 1), testing::blockOperand(2, 1.5, -1, -1, 6, 5, 5)},
        {testing::operandOf(testing::makeSphereSolid(70, 3.0), 1), testing::blockOperand(2, -4, -4, 2, 4, 4, 5)},
    };
    for (const auto& operands : cases) {
        const PairRun run = runPairs(operands);
        ASSERT_EQ(run.failure, "");
        std::size_t checked = 0;
        for (const PairIntersection& pair : run.pairs) {
            const auto* a = run.engine->faceSurface(pair.faceA);
            const auto* b = run.engine->faceSurface(pair.faceB);
            if (a->kind() == geometry::SurfaceKind::planar && b->kind() == geometry::SurfaceKind::planar) continue;
            GeomAPI_IntSS section(occtSurface(*a), occtSurface(*b), 1e-9);
            ASSERT_TRUE(section.IsDone());
            for (const PairTrimInterval& interval : pair.intervals) {
                if (!insideBoth(interval)) continue;
                const geometry::BSplineCurve& curve = pair.piece(interval.piece).curve.curve;
                for (int k = 0; k <= 32; ++k) {
                    const Point3 p =
                        curve.evaluate(interval.start.upper + (interval.end.lower - interval.start.upper) * k / 32.0)
                            .point;
                    double nearest = std::numeric_limits<double>::infinity();
                    for (int c = 1; c <= section.NbLines(); ++c) {
                        GeomAPI_ProjectPointOnCurve projection(occtPoint(p), section.Line(c));
                        if (projection.NbPoints() > 0) nearest = std::min(nearest, projection.LowerDistance());
                    }
                    EXPECT_LT(nearest, 1e-6);
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 0u);
    }
}

}  // namespace
}  // namespace morvi::topology

#endif

namespace morvi::topology {
namespace {

// The ends of the six unit segments where two cubes overlapping in a unit
// corner cube cross lie on native edges, two ends at each of six corners of
// the corner cube: each end gets a junction at its exact corner, and the two
// ends at one corner share one junction however they were reached.
TEST(FreeformBoundaryEndpoints, EndsOnOneEdgeAtOnePlaceShareTheirJunction) {
    const GeometryRevisionScope scope(24);
    PairRun run = runPairs({testing::blockOperand(1, 0, 0, 0, 2, 2, 2), testing::blockOperand(2, 1, 1, 1, 3, 3, 3)});
    ASSERT_EQ(run.failure, "");
    Engine& engine = *run.engine;
    const std::size_t before = engine.junctions.size();
    std::map<std::size_t, Point3> roots;
    int ends = 0;
    for (const PairIntersection& pair : run.pairs) {
        for (const PairTrimInterval& interval : pair.intervals) {
            if (!insideBoth(interval)) continue;
            const geometry::IntersectionPathSegment& piece = pair.piece(interval.piece);
            for (const freeform_detail::Event* event : {&interval.start, &interval.end}) {
                // Ends inside a path, where its pieces meet, are the shared
                // cuts' business.
                if (!event->trimCrossing) continue;
                ASSERT_TRUE(event->crossing);
                const double t = (event->lower + event->upper) / 2.0;
                const freeform_detail::Endpoint end = engine.boundaryEndpoint(
                    {pair.faceA, pair.faceB}, event->side, *event->crossing, t, piece.curve, piece.chart);
                ++ends;
                const std::size_t root = engine.findJunction(end.junction);
                const Point3 at = engine.junctions[root].position;
                for (const double c : {at.x(), at.y(), at.z()})
                    EXPECT_TRUE(std::fabs(c - 1.0) < 1e-9 || std::fabs(c - 2.0) < 1e-9) << c;
                EXPECT_LT((at - piece.curve.curve.evaluate(t).point).length(), 1e-7);
                ASSERT_TRUE(end.trimOccurrence[event->side]);
                roots.emplace(root, at);
                // Asking again for the same end gives the same junction and
                // records nothing new.
                const std::size_t junctionsNow = engine.junctions.size();
                const freeform_detail::Endpoint again = engine.boundaryEndpoint(
                    {pair.faceA, pair.faceB}, event->side, *event->crossing, t, piece.curve, piece.chart);
                EXPECT_EQ(engine.findJunction(again.junction), root);
                EXPECT_EQ(engine.junctions.size(), junctionsNow);
            }
        }
    }
    EXPECT_EQ(ends, 12);
    EXPECT_EQ(roots.size(), 6u);
    EXPECT_EQ(engine.junctions.size(), before + 6);
    for (const auto& [a, pa] : roots) {
        for (const auto& [b, pb] : roots) {
            if (a == b) continue;
            EXPECT_GT((pa - pb).length(), 0.5);
        }
    }
}

}  // namespace
}  // namespace morvi::topology
