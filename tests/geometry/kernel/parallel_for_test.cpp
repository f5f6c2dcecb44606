// The kernel parallel-for: every item exactly once, extra threads only from
// four items on, the caller's kernel context on every worker, and results
// read back in item order whatever thread ran them.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/kernel_parallel_for.h"

namespace morvi::geometry {
namespace {

TEST(KernelParallelFor, ExtraThreadsFollowItemsAndHardware) {
    struct Case {
        std::uint64_t items;
        std::uint64_t hardware;
        std::uint64_t extra;
    };
    const Case cases[] = {{0, 8, 0}, {1, 8, 0}, {3, 8, 0},  {3, 1, 0},   {4, 8, 3},
                          {4, 0, 0}, {4, 1, 0}, {5, 16, 4}, {100, 8, 7}, {100, 2, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(parallelWorkerCount(c.items, c.hardware), c.extra)
            << c.items << " items, " << c.hardware << " threads";
    }
}

TEST(KernelParallelFor, RunsEveryItemExactlyOnce) {
    for (std::uint64_t threads : {1u, 3u, 8u}) {
        const ParallelHardwareThreadsScope hardware(threads);
        for (std::uint64_t n : {0u, 1u, 3u, 4u, 1000u}) {
            std::vector<std::atomic<int>> runs(n);
            std::mutex guard;
            std::set<std::thread::id> seenThreads;
            parallelFor(n, [&](std::uint64_t i) {
                runs[i].fetch_add(1);
                const std::lock_guard<std::mutex> lock(guard);
                seenThreads.insert(std::this_thread::get_id());
            });
            for (std::uint64_t i = 0; i < n; ++i) EXPECT_EQ(runs[i].load(), 1) << "item " << i << " of " << n;
            EXPECT_LE(seenThreads.size(), std::max<std::uint64_t>(1, parallelWorkerCount(n, threads) + 1));
            if (n < 4) {
                EXPECT_TRUE(seenThreads.empty() || *seenThreads.begin() == std::this_thread::get_id());
            }
        }
    }
}

TEST(KernelParallelFor, WorkersCarryTheCallersContextButNotItsCounters) {
    const ParallelHardwareThreadsScope hardware(8);
    const topology::GeometryRevisionScope revision(9);
    topology::SharedBooleanBudget budget;
    budget.total = 1000;
    const topology::KernelFlagScope knotSpan(&topology::KernelContext::intersectionFlag, true);
    auto* const ownCounters = reinterpret_cast<topology::EvaluationProgress*>(&budget);  // any distinct address
    topology::kernelContext().sharedBudget = &budget;
    topology::kernelContext().progress = ownCounters;

    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::uint32_t> revisions(64);
    std::vector<topology::SharedBooleanBudget*> budgets(64);
    // Bytes, not std::vector<bool>: workers write neighbouring items at once,
    // and packed bits would make those writes race.
    std::vector<unsigned char> knotSpans(64);
    std::vector<unsigned char> countersOk(64);
    parallelFor(64, [&](std::uint64_t i) {
        const topology::KernelContext& context = topology::kernelContext();
        revisions[i] = context.revision;
        budgets[i] = context.sharedBudget;
        knotSpans[i] = context.intersectionFlag;
        // The caller keeps its own counters; a worker never sees them.
        countersOk[i] = (std::this_thread::get_id() == caller) == (context.progress == ownCounters);
        context.sharedBudget->charge(1);
    });
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(revisions[i], 9u);
        EXPECT_EQ(budgets[i], &budget);
        EXPECT_TRUE(knotSpans[i]);
        EXPECT_TRUE(countersOk[i]) << "item " << i;
    }
    // One budget shared, not copied.
    EXPECT_EQ(budget.consumed.load(), 64u);
    EXPECT_EQ(topology::kernelContext().progress, ownCounters);
    EXPECT_EQ(topology::kernelContext().revision, 9u);
    topology::kernelContext().sharedBudget = nullptr;
    topology::kernelContext().progress = nullptr;
}

TEST(KernelContextSnapshot, InstallReturnsWhatItReplacedAndRestoreBringsItBack) {
    topology::KernelContextSnapshot wanted = [] {
        const topology::GeometryRevisionScope revision(21);
        const topology::KernelFlagScope elliptical(&topology::KernelContext::ellipticalSecondRun, true);
        return topology::KernelContextSnapshot::capture();
    }();
    EXPECT_EQ(wanted.values().revision, 21u);
    EXPECT_TRUE(wanted.values().revisionFlag21);
    const std::uint32_t before = topology::kernelContext().revision;
    const bool ellipticalBefore = topology::kernelContext().ellipticalSecondRun;
    const topology::KernelContextSnapshot saved = wanted.install();
    EXPECT_EQ(topology::kernelContext().revision, 21u);
    EXPECT_TRUE(topology::kernelContext().ellipticalSecondRun);
    EXPECT_EQ(saved.values().revision, before);
    saved.restore();
    EXPECT_EQ(topology::kernelContext().revision, before);
    EXPECT_EQ(topology::kernelContext().ellipticalSecondRun, ellipticalBefore);
}

// The owner reads slots in item order: polls first, then a captured failure,
// so the first failing item decides whatever thread ran it.
TEST(KernelParallelFor, SlotsReplayPollsThenFailuresInItemOrder) {
    const ParallelHardwareThreadsScope hardware(8);
    struct Outcome {
        int value = 0;
    };
    std::vector<ItemSlot<Outcome>> slots(6);
    parallelFor(slots.size(), [&](std::uint64_t i) {
        try {
            const std::function<bool()> poll = slots[i].countingStub();
            for (std::uint64_t k = 0; k <= i; ++k) EXPECT_FALSE(poll());
            if (i == 2 || i == 4) throw std::runtime_error("item " + std::to_string(i));
            slots[i].result = Outcome{static_cast<int>(i) * 10};
        } catch (...) {
            slots[i].failure = std::current_exception();
        }
    });
    std::vector<int> asked;
    int calls = 0;
    const std::function<bool()> never = [&calls] {
        ++calls;
        return false;
    };
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].polls, i + 1);
        try {
            EXPECT_FALSE(replayItemSlot(slots[i], never));
            asked.push_back(slots[i].result->value);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "item " + std::to_string(i));
            asked.push_back(-1);
        }
    }
    EXPECT_EQ(asked, (std::vector<int>{0, 10, -1, 30, -1, 50}));
    EXPECT_EQ(calls, 1 + 2 + 3 + 4 + 5 + 6);

    // A cancel during the replay stops it before the failure is raised.
    int polled = 0;
    const std::function<bool()> cancelSecond = [&polled] { return ++polled == 2; };
    EXPECT_TRUE(replayItemSlot(slots[2], cancelSecond));
    EXPECT_EQ(polled, 2);
}

}  // namespace
}  // namespace morvi::geometry
