// The certified intersection cover on the benchmark pairs: wall time, work
// units, charts, and whether a branch was missed (a sampled intersection
// point outside every chart, or an incomplete cover); and the time from a
// cancel request to the cover's return.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "bench/intersection/cover_pairs.h"
#include "bench/intersection/cover_suite.h"
#include "geometry/intersection/intersection_cover.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::bench {
namespace {

using namespace geometry;

bool missesABranch(const SurfaceIntersectionCover& cover, const std::vector<test::Root>& truth) {
    if (!cover.complete()) return true;
    for (const test::Root& x : truth) {
        bool held = false;
        const auto inBox = [&](const ParameterBox& box) {
            for (int k = 0; k < 4; ++k) {
                const double slack = 1e-9 * (1 + std::fabs(x[k]));
                if (x[k] < box[k].lo - slack || x[k] > box[k].hi + slack) return false;
            }
            return true;
        };
        for (const SurfaceIntersectionChart& c : cover.charts) held = held || inBox(c.box);
        for (const SurfaceIntersectionNode& n : cover.nodes) held = held || inBox(n.coveredBox);
        if (!held) return true;
    }
    return false;
}

IntersectionCoverLimits benchLimits() {
    IntersectionCoverLimits limits;
    limits.chartBudget = 4096;
    return limits;
}

void BM_Cover(benchmark::State& state) {
    const std::size_t index = static_cast<std::size_t>(state.range(0));
    const std::uint32_t revision = static_cast<std::uint32_t>(state.range(1));
    const BuiltPair& pair = builtPair(index);
    state.SetLabel(benchmarkPairs()[index].name + " r" + std::to_string(revision));
    const topology::GeometryRevisionScope scope(revision);
    SurfaceIntersectionCover cover;
    for (auto _ : state) {
        cover = coverSurfaceIntersection(pair.first, pair.firstRectangle, pair.second, pair.secondRectangle,
                                         benchLimits(), {});
        benchmark::DoNotOptimize(cover.charts.data());
    }
    state.counters["work"] = static_cast<double>(cover.workUsed);
    state.counters["charts"] = static_cast<double>(cover.charts.size());
    state.counters["status"] = static_cast<double>(cover.status);
    state.counters["missed_branch"] = missesABranch(cover, pair.truth) ? 1 : 0;
}

void coverArguments(benchmark::internal::Benchmark* b) {
    for (std::size_t i = 0; i < benchmarkPairs().size(); ++i) {
        for (std::uint32_t revision : {1u, 16u, kNewestGeometryRevision})
            b->Args({static_cast<std::int64_t>(i), revision});
    }
}
BENCHMARK(BM_Cover)->Apply(coverArguments)->Unit(benchmark::kMillisecond);

// Cancels a running cover after a delay and times the return. Only runs that
// the cancel actually ended count; the worst of them is reported.
void BM_CancelLatency(benchmark::State& state) {
    const std::size_t index = static_cast<std::size_t>(state.range(0));
    const BuiltPair& pair = builtPair(index);
    state.SetLabel(benchmarkPairs()[index].name);
    double worst = 0;
    double total = 0;
    int cancelled = 0;
    int run = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        SurfaceIntersectionCover cover;
        std::thread worker([&] {
            const topology::GeometryRevisionScope scope(kNewestGeometryRevision);
            IntersectionCoverLimits limits = benchLimits();
            limits.depthLimit = 128;
            cover = coverSurfaceIntersection(pair.first, pair.firstRectangle, pair.second, pair.secondRectangle, limits,
                                             [&] { return stop.load(std::memory_order_relaxed); });
        });
        std::this_thread::sleep_for(std::chrono::microseconds(50 + (run++ % 40) * 97));
        const auto start = std::chrono::steady_clock::now();
        stop = true;
        worker.join();
        const double micros =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(micros * 1e-6);
        if (cover.status != IntersectionCoverStatus::cancelled) continue;
        ++cancelled;
        total += micros;
        worst = std::max(worst, micros);
    }
    state.counters["worst_cancel_us"] = worst;
    state.counters["mean_cancel_us"] = cancelled ? total / cancelled : 0;
    state.counters["cancelled_runs"] = cancelled;
}
BENCHMARK(BM_CancelLatency)->DenseRange(0, 8)->Iterations(40)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench
