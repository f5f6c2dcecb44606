#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <latch>
#include <string>
#include <vector>

#include "application/background/background_task_context.h"
#include "application/background/background_work.h"

#if MORVI_BENCH_HAVE_TBB
#include <tbb/task_group.h>
#endif

namespace {

using morvi::application::BackgroundTaskContext;
using morvi::application::BackgroundTaskRequest;
using morvi::application::BackgroundWork;
using Clock = std::chrono::steady_clock;

BackgroundTaskRequest benchRequest(bool supersede) {
    return BackgroundTaskRequest{"bench", "bench", "bench-scope", true, true, supersede};
}

// From `submit` returning to the body's first instruction, on an idle pool
// of four workers; median and 99th percentile over the run.
void BM_SubmitToStartLatency(benchmark::State& state) {
    BackgroundWork pool(4, {});
    std::vector<double> micros;
    for (auto _ : state) {
        std::latch started(1);
        Clock::time_point begun;
        const Clock::time_point submitted = Clock::now();
        pool.submit<int>(benchRequest(false), [&](BackgroundTaskContext&) {
            begun = Clock::now();
            started.count_down();
            return 0;
        }, {}, {});
        started.wait();
        micros.push_back(std::chrono::duration<double, std::micro>(begun - submitted).count());
        pool.deliverFinished();
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_SubmitToStartLatency)->Iterations(5000);

constexpr int kEmptyTasks = 100000;

void BM_EmptyTasksOnThePool(benchmark::State& state) {
    BackgroundWork pool(4, {});
    for (auto _ : state) {
        std::latch done(kEmptyTasks);
        for (int i = 0; i < kEmptyTasks; ++i) {
            pool.submit<int>(benchRequest(false), [&done](BackgroundTaskContext&) {
                done.count_down();
                return 0;
            }, {}, {});
        }
        done.wait();
        // The last bodies have returned; their ends may still be recorded.
        std::size_t delivered = 0;
        while (delivered < static_cast<std::size_t>(kEmptyTasks)) delivered += pool.deliverFinished();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyTasks);
}
BENCHMARK(BM_EmptyTasksOnThePool)->Unit(benchmark::kMillisecond);

#if MORVI_BENCH_HAVE_TBB
void BM_EmptyTasksOnTbbTaskGroup(benchmark::State& state) {
    for (auto _ : state) {
        tbb::task_group group;
        std::atomic<int> ran{0};
        for (int i = 0; i < kEmptyTasks; ++i) group.run([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
        group.wait();
        benchmark::DoNotOptimize(ran.load());
    }
    state.SetItemsProcessed(state.iterations() * kEmptyTasks);
}
BENCHMARK(BM_EmptyTasksOnTbbTaskGroup)->Unit(benchmark::kMillisecond);
#endif

// 1,000 submissions of one kind and scope, each superseding the one before;
// bodies that stop when asked. Counts how many bodies of the scope ever ran
// at the same moment.
void BM_SupersessionStorm(benchmark::State& state) {
    BackgroundWork pool(4, {});
    int maxConcurrent = 0;
    std::int64_t bodiesRun = 0;
    for (auto _ : state) {
        std::atomic<int> active{0};
        std::atomic<int> peak{0};
        std::atomic<int> ran{0};
        std::uint64_t last = 0;
        for (int i = 0; i < 1000; ++i) {
            last = pool.submit<int>(benchRequest(true), [&](BackgroundTaskContext& context) {
                const int now = active.fetch_add(1) + 1;
                int seen = peak.load();
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                ran.fetch_add(1);
                for (int spin = 0; spin < 2000 && !context.stopToken.stop_requested(); ++spin) benchmark::ClobberMemory();
                active.fetch_sub(1);
                return 0;
            }, {}, {});
        }
        for (;;) {
            pool.deliverFinished();
            const auto snapshot = pool.snapshot(last);
            if (snapshot && snapshot->state != morvi::application::BackgroundTaskState::queued &&
                snapshot->state != morvi::application::BackgroundTaskState::running && pool.snapshots().empty()) {
                break;
            }
        }
        pool.deliverFinished();
        maxConcurrent = std::max(maxConcurrent, peak.load());
        bodiesRun += ran.load();
    }
    state.counters["max_concurrent_bodies"] = maxConcurrent;
    state.counters["bodies_run_per_storm"] = static_cast<double>(bodiesRun) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SupersessionStorm)->Unit(benchmark::kMillisecond);

}  // namespace
