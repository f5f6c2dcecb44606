// Costs of the certified patch machinery: scalar interval operations (against
// Boost.Interval when present), B-spline piece and surface enclosures, the
// memoised cosine and sine enclosures, and the interval graph operator.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/enclosures/knot_crossing_mode.h"
#include "geometry/enclosures/segment_enclosure.h"
#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/interval/patch_trig.h"
#include "geometry/surfaces/analytic_surface.h"

#if MORVI_BENCH_HAVE_BOOST_INTERVAL
#include <boost/numeric/interval.hpp>
#endif

namespace {

using namespace morvi::geometry;

constexpr double kPi = std::numbers::pi;
const SurfaceId kId(9, 9);

std::vector<PatchInterval> randomIntervals(std::size_t count) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> value(-4, 4);
    std::uniform_real_distribution<double> width(0, 0.5);
    std::vector<PatchInterval> out;
    for (std::size_t i = 0; i < count; ++i) {
        const double lo = value(rng);
        out.push_back({lo, lo + width(rng)});
    }
    return out;
}

// A chain of multiply-adds, the shape of every enclosure formula.
void BM_PatchMultiplyAdd(benchmark::State& state) {
    const std::vector<PatchInterval> xs = randomIntervals(1024);
    for (auto _ : state) {
        PatchInterval acc{0, 0};
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) acc = acc + xs[i] * xs[i + 1];
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PatchMultiplyAdd);

#if MORVI_BENCH_HAVE_BOOST_INTERVAL
void BM_BoostIntervalMultiplyAdd(benchmark::State& state) {
    using Interval = boost::numeric::interval<double>;
    std::vector<Interval> xs;
    for (const PatchInterval& x : randomIntervals(1024)) xs.emplace_back(x.lo, x.hi);
    for (auto _ : state) {
        Interval acc(0.0);
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) acc += xs[i] * xs[i + 1];
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_BoostIntervalMultiplyAdd);
#endif

void BM_SegmentEnclosureCubic(benchmark::State& state) {
    const std::vector<double> knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    std::vector<PatchPoint> points;
    for (int i = 0; i < 4; ++i) {
        const double c = i * 1.5 - 2;
        points.push_back({{c, c}, {c * c, c * c}, {1, 1}, {1, 1}});
    }
    const bool bezier = state.range(0) != 0;
    const std::vector<double> bezierKnots = {0, 0, 0, 0, 1, 1, 1, 1};
    for (auto _ : state) {
        const PatchPoint e = bezier ? segmentEnclosure(points, 3, bezierKnots, 3, {0.25, 0.5})
                                    : segmentEnclosure(points, 3, knots, 4, {1.25, 1.5});
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_SegmentEnclosureCubic)->Arg(0)->Arg(1)->ArgNames({"bezier"});

void BM_AngleCosSin(benchmark::State& state) {
    const bool hits = state.range(0) != 0;
    double shift = 0;
    for (auto _ : state) {
        // Without hits every call is a fresh interval, so every call computes.
        if (!hits) shift += 1e-9;
        const PatchCosSin cs = angleCosSin({0.3 + shift, 0.9 + shift});
        benchmark::DoNotOptimize(cs);
    }
}
BENCHMARK(BM_AngleCosSin)->Arg(0)->Arg(1)->ArgNames({"memo"});

AnalyticSurface bicubicSurface() {
    ControlNet net(6);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) net[i].emplace_back(i, j, std::sin(i) * std::cos(j));
    }
    return BSplineSurface(kId, 3, 3, net, {0, 1, 2, 3}, {4, 1, 1, 4}, {0, 1, 2, 3}, {4, 1, 1, 4}, false, false, false,
                          false);
}

void BM_SurfaceEnclosure(benchmark::State& state) {
    const AxisPlacement3 frame(Point3(1, 2, 3), Direction3(0.2, 0.3, 1), Direction3(1, 0, 0));
    const std::vector<AnalyticSurface> surfaces = {
        ToroidalSurface(kId, frame, 5, 1, {{0, 2 * kPi}, {0, 2 * kPi}}),
        bicubicSurface(),
        RationalBSplineSurface(kId, 3, 3, std::get<BSplineSurface>(bicubicSurface().value()).controlNet(), {0, 1, 2, 3},
                               {4, 1, 1, 4}, {0, 1, 2, 3}, {4, 1, 1, 4},
                               std::vector<std::vector<double>>(6, std::vector<double>(6, 1.5)), false, false, false,
                               false),
    };
    const AnalyticSurface& surface = surfaces[static_cast<std::size_t>(state.range(0))];
    const PatchRectangle rectangle{{1.1, 1.4}, {0.2, 0.6}};
    for (auto _ : state) benchmark::DoNotOptimize(surfaceEnclosure(surface, rectangle, true));
}
BENCHMARK(BM_SurfaceEnclosure)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"torus|bspline|rational"});

void BM_SplitSplineEnclosure(benchmark::State& state) {
    const AnalyticSurface surface = bicubicSurface();
    KnotCrossingModeScope mode(true);
    for (auto _ : state) benchmark::DoNotOptimize(surfaceEnclosure(surface, {{0, 3}, {0, 3}}, true));
}
BENCHMARK(BM_SplitSplineEnclosure);

void BM_GraphOperatorPlaneSphere(benchmark::State& state) {
    const AnalyticSurface sphere =
        SphericalSurface(kId, AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 2.0,
                         {{0.0, 2 * kPi}, {-kPi / 2, kPi / 2}});
    const AnalyticSurface plane = PlanarSurface(kId, Point3(0, 0, 1), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const double r = std::sqrt(3.0);
    const PatchRectangle r1{{0.7, 0.9}, {kPi / 6 - 0.05, kPi / 6 + 0.05}};
    const PatchRectangle r2{{r * std::cos(0.8) - 0.3, r * std::cos(0.8) + 0.3},
                            {r * std::sin(0.8) - 0.3, r * std::sin(0.8) + 0.3}};
    for (auto _ : state) benchmark::DoNotOptimize(certifyAnyGraphChart(sphere, r1, plane, r2));
}
BENCHMARK(BM_GraphOperatorPlaneSphere);

}  // namespace
