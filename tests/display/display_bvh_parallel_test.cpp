#include "display/display_bvh_tasks.h"
#include "display/display_triangle_bvh.h"
#include "tests/display/bvh_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvi::display {
namespace {

TEST(DisplayBvhParallel, ThreadsOnlyForLargeUncancellableBuilds) {
    struct Case {
        std::size_t boxes;
        unsigned threads;
        bool cancel;
        std::size_t threshold;
    };
    const Case cases[] = {
        {16383, 8, false, 0},         {16384, 1, false, 0},        {16384, 8, true, 0},
        {16384, 2, false, 8192},      {16384, 8, false, 8192},     {1000000, 8, false, 62500},
        {1000000, 64, false, 8192},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bvhTaskThreshold(c.boxes, c.threads, c.cancel), c.threshold)
            << c.boxes << " boxes, " << c.threads << " threads";
    }
    DisplayBvhBuildContext context;
    context.threadCount = 8;
    context.taskThreshold = 62500;
    EXPECT_EQ(bvhTaskCount(context, 1000000), 8u);
    EXPECT_EQ(bvhTaskCount(context, 249999), 1u) << "below four thresholds one task does the node";
    EXPECT_EQ(bvhTaskCount(context, 250000), 2u);
    context.taskThreshold = 0;
    EXPECT_EQ(bvhTaskCount(context, 1000000), 1u);
}

TEST(DisplayBvhParallel, TaskFailuresReachTheCallerByLowestTask) {
    std::atomic<int> ran{0};
    try {
        runBvhTasks(5, [&](std::size_t task) {
            ++ran;
            if (task == 3 || task == 1) {
                throw std::runtime_error("task " + std::to_string(task));
            }
        });
        FAIL() << "the failure must reach the caller";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "task 1");
    }
    EXPECT_EQ(ran.load(), 5) << "every task runs and is joined before the rethrow";
}

// The threaded build must equal the single-threaded one node for node; 16,384
// and 10^6 take the threaded paths (tasks and subtree workers), 16,383 not.
TEST(DisplayBvhParallel, ThreadedBuildEqualsSingleThreadedBuild) {
    for (const std::size_t count : {16383u, 16384u, 1000000u}) {
        SCOPED_TRACE(count);
        const auto boxes = test::clusteredBvhBoxes(count, 11);
        const DisplayTriangleBvh single = DisplayTriangleBvh::buildOnThreads(boxes, {}, 1);
        const DisplayTriangleBvh threaded = DisplayTriangleBvh::buildOnThreads(boxes, {}, 8);
        test::expectSameBvh(single, threaded);
        if (count == 1000000) {
            test::expectValidBvh(threaded, boxes);
        }
    }
    // Equal boxes take the halving path on every thread.
    const std::vector<DisplayBvhBox> equal(40000, test::bvhCube(0, 0, 0, 1));
    test::expectSameBvh(DisplayTriangleBvh::buildOnThreads(equal, {}, 1),
                        DisplayTriangleBvh::buildOnThreads(equal, {}, 3));
}

}  // namespace
}  // namespace morvi::display
