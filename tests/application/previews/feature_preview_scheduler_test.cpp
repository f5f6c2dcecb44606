#include "application/previews/feature_preview_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "application/background/background_work.h"
#include "document/regeneration/evaluation_cancelled.h"
#include "tests/application/background/pool_test_support.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/solid_boolean.h"

namespace morvi::application {
namespace {

using test::Gate;
using test::PoolWatcher;

FeaturePreviewResult resultWithCode(std::string code) {
    FeaturePreviewResult result;
    result.result.succeeded = true;
    result.result.status = document::CommandStatus::previewed;
    result.result.code = std::move(code);
    return result;
}

class SchedulerTest : public testing::Test {
protected:
    // Blocks until the pool runs and queues nothing of `scope`.
    void waitIdle(const std::string& scope) {
        watcher.waitUntil([&] {
            for (const BackgroundTaskSnapshot& s : BackgroundWork::instance().snapshots()) {
                if (s.scope == scope) return false;
            }
            return true;
        });
    }
    std::size_t tasksOf(const std::string& scope) {
        std::size_t count = 0;
        for (const BackgroundTaskSnapshot& s : BackgroundWork::instance().snapshots()) count += s.scope == scope;
        return count;
    }

    PoolWatcher watcher{BackgroundWork::instance()};
};

TEST_F(SchedulerTest, OnlyTheNewestSubmissionIsEverReturned) {
    FeaturePreviewScheduler scheduler;
    const std::string scope = scheduler.request().scope;
    std::latch firstStarted(1);
    Gate firstGate;
    scheduler.submit([&](std::stop_token) {
        firstStarted.count_down();
        firstGate.wait();
        return resultWithCode("first");
    });
    firstStarted.wait();
    EXPECT_FALSE(scheduler.takeResult()) << "nothing before the task stored";
    std::latch secondDone(1);
    scheduler.submit([&](std::stop_token) {
        secondDone.count_down();
        return resultWithCode("second");
    });
    secondDone.wait();
    watcher.waitUntil([&] { return tasksOf(scope) == 1; });  // the first is still held
    auto taken = scheduler.takeResult();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->result.code, "second");
    EXPECT_FALSE(scheduler.takeResult()) << "a result is returned once";
    firstGate.open();
    waitIdle(scope);
    EXPECT_FALSE(scheduler.takeResult()) << "the older evaluation finished later and stored nothing";
}

TEST_F(SchedulerTest, ACancelledEvaluationNeverReturnsItsResult) {
    FeaturePreviewScheduler scheduler;
    std::latch started(1);
    Gate gate;
    std::atomic<bool> sawStop{false};
    scheduler.submit([&](std::stop_token token) {
        started.count_down();
        gate.wait();
        sawStop = token.stop_requested();
        return resultWithCode("late");
    });
    started.wait();
    scheduler.cancel();
    gate.open();
    waitIdle(scheduler.request().scope);
    EXPECT_TRUE(sawStop.load()) << "the evaluation's token is the task's";
    EXPECT_FALSE(scheduler.takeResult());
}

TEST_F(SchedulerTest, AQueuedSubmissionReplacedByANewerOneNeverStarts) {
    // Four held tasks of another owner occupy every worker.
    std::latch busy(4);
    Gate release;
    std::vector<std::unique_ptr<FeaturePreviewScheduler>> others;
    for (int i = 0; i < 4; ++i) {
        others.push_back(std::make_unique<FeaturePreviewScheduler>());
        others.back()->submit([&](std::stop_token) {
            busy.count_down();
            release.wait();
            return resultWithCode("other");
        });
    }
    busy.wait();
    FeaturePreviewScheduler scheduler;
    std::atomic<bool> firstCalled{false};
    scheduler.submit([&](std::stop_token) {
        firstCalled = true;
        return resultWithCode("first");
    });
    scheduler.submit([&](std::stop_token) { return resultWithCode("second"); });
    release.open();
    waitIdle(scheduler.request().scope);
    EXPECT_FALSE(firstCalled.load());
    EXPECT_EQ(scheduler.takeResult()->result.code, "second");
    for (auto& other : others) {
        waitIdle(other->request().scope);
        EXPECT_EQ(other->takeResult()->result.code, "other") << "schedulers of one kind never supersede each other";
    }
}

TEST_F(SchedulerTest, AnEvaluationThatThrowsBecomesAStoredFailure) {
    const struct {
        std::function<FeaturePreviewResult(std::stop_token)> evaluate;
        const char* message;
    } cases[] = {
        {[](std::stop_token) -> FeaturePreviewResult { throw std::runtime_error("x"); }, "x"},
        {[](std::stop_token) -> FeaturePreviewResult { throw 3; }, "Preview evaluation failed"},
    };
    for (const auto& c : cases) {
        FeaturePreviewScheduler scheduler;
        scheduler.submit(c.evaluate);
        waitIdle(scheduler.request().scope);
        const auto failure = scheduler.takeResult();
        ASSERT_TRUE(failure);
        EXPECT_FALSE(failure->result.succeeded);
        EXPECT_EQ(failure->result.status, document::CommandStatus::failed);
        EXPECT_EQ(failure->result.code, "preview_evaluation_failed");
        EXPECT_EQ(failure->result.message, c.message);
        EXPECT_FALSE(failure->document);
    }
}

TEST_F(SchedulerTest, DestroyingTheSchedulerWhileItRunsLeavesTheTaskWithoutEffect) {
    std::latch started(1);
    auto gate = std::make_shared<Gate>();
    std::string scope;
    {
        FeaturePreviewScheduler scheduler;
        scope = scheduler.request().scope;
        scheduler.submit([&started, gate](std::stop_token) {
            started.count_down();
            gate->wait();
            return resultWithCode("orphan");
        });
        started.wait();
    }
    EXPECT_EQ(tasksOf(scope), 1u) << "the destructor does not wait for the evaluation";
    gate->open();
    waitIdle(scope);
}

TEST_F(SchedulerTest, ScopesAreFreshAndTheRequestIsFixed) {
    FeaturePreviewScheduler first;
    FeaturePreviewScheduler second(BackgroundTaskRequest{"Rebuilding the later features", "deferred_commit", "mine",
                                                         false, true, false});
    EXPECT_EQ(first.request().title, "Evaluating the preview");
    EXPECT_EQ(first.request().kind, "feature_preview");
    EXPECT_TRUE(first.request().cancellable);
    EXPECT_EQ(first.request().scope.rfind("preview-", 0), 0u);
    const auto number = [](const FeaturePreviewScheduler& s) { return std::stoull(s.request().scope.substr(8)); };
    EXPECT_EQ(number(second), number(first) + 1);
    EXPECT_FALSE(second.request().cancellable);
    EXPECT_TRUE(second.request().hideFromStatusLine);
    EXPECT_TRUE(second.request().supersede) << "supersession is forced on";
}

// A Boolean of a sphere and a cylinder that polls the kernel's cancellation
// through `document::evaluationCancelled`: cancelled through the scheduler,
// it stops at its next poll and stores nothing.
TEST_F(SchedulerTest, ACancelledCurvedBooleanStopsAtItsNextPollAndStoresNothing) {
    using namespace topology;
    // A tilted sphere drilled through by a cylinder along z.
    const std::vector<SolidUnionOperand> operands{
        testing::operandOf(testing::makeSphereSolid(41, 2.0), 1, testing::rotationX(0.3)),
        testing::operandOf(testing::makeCylinderSolid(42, 0.8, 6.0), 2,
                           geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -3, 0, 0, 0, 1}))};
    auto subtract = [&](std::function<bool()> cancel) {
        return evaluateSolidBoolean(SolidBooleanOperation::subtract, operands, 900, {}, {}, std::move(cancel),
                                    newestSolidUnionCanonicalization());
    };
    ASSERT_EQ(subtract([] { return document::evaluationCancelled(); }).code, "subtraction_ready")
        << "outside a task the Boolean is never cancelled";

    FeaturePreviewScheduler scheduler;
    std::latch polled(1);
    Gate cancelled;
    std::atomic<int> pollsAfterCancel{0};
    std::string code;
    scheduler.submit([&](std::stop_token) {
        bool first = true;
        const SolidUnionResult result = subtract([&] {
            if (first) {
                first = false;
                polled.count_down();
                cancelled.wait();
            }
            const bool stop = document::evaluationCancelled();
            if (stop) ++pollsAfterCancel;
            return stop;
        });
        code = result.code;
        return resultWithCode(result.code);
    });
    polled.wait();
    scheduler.cancel();
    cancelled.open();
    waitIdle(scheduler.request().scope);
    EXPECT_EQ(code, "union_cancelled");
    EXPECT_EQ(pollsAfterCancel.load(), 1) << "the first poll after the cancel stops it";
    EXPECT_FALSE(scheduler.takeResult());
}

}  // namespace
}  // namespace morvi::application
