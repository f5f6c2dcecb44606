#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "application/background/background_task_context.h"
#include "application/background/background_work.h"
#include "tests/application/background/pool_test_support.h"

namespace morvi::application {
namespace {

// Two threads submit, supersede and cancel while this one delivers; bodies
// report progress. Every task must end exactly once, in one callback, and
// the sanitizers must stay quiet.
TEST(BackgroundWorkStormTest, SubmissionsCancelsAndDeliveriesFromSeveralThreads) {
    constexpr int kPerThread = 400;
    std::atomic<int> callbacks{0};
    std::mutex idsMutex;
    std::set<std::uint64_t> ids;
    BackgroundWork pool(4, {});
    test::PoolWatcher watcher(pool);

    auto produce = [&](int thread) {
        for (int i = 0; i < kPerThread; ++i) {
            BackgroundTaskRequest request{"storm", i % 3 == 0 ? "preview" : "other",
                                          "scope-" + std::to_string((thread + i) % 5), i % 4 != 0, false, i % 2 == 0};
            const std::uint64_t id = pool.submit<int>(
                std::move(request),
                [](BackgroundTaskContext& context) {
                    context.shared->report("storming", 1, 2);
                    return context.stopToken.stop_requested() ? 1 : 0;
                },
                [&](int) { ++callbacks; }, [&](const BackgroundTaskSnapshot&) { ++callbacks; });
            {
                std::lock_guard lock(idsMutex);
                EXPECT_TRUE(ids.insert(id).second) << "identity issued twice: " << id;
            }
            if (i % 7 == 0) pool.cancel(id);
            if (i % 11 == 0) pool.cancelScope("scope-" + std::to_string(i % 5));
            if (i % 13 == 0) (void)pool.snapshots();
        }
    };
    std::thread first(produce, 0);
    std::thread second(produce, 1);

    // Every end of a task notifies after it is recorded, so a delivery that
    // finds nothing waits for the next notification.
    std::size_t delivered = 0;
    while (delivered < 2u * kPerThread) {
        const std::uint64_t seen = watcher.notifications();
        const std::size_t now = pool.deliverFinished();
        delivered += now;
        if (now == 0) watcher.waitBeyond(seen);
    }
    first.join();
    second.join();
    EXPECT_EQ(delivered, 2u * kPerThread);
    EXPECT_EQ(callbacks.load(), 2 * kPerThread) << "each task ends in exactly one callback";
    EXPECT_EQ(ids.size(), 2u * kPerThread);
}

}  // namespace
}  // namespace morvi::application
