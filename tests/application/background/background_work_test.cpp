#include "application/background/background_work.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <latch>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "application/background/background_task_context.h"
#include "document/regeneration/evaluation_cancelled.h"
#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/application/background/pool_test_support.h"

namespace morvi::application {
namespace {

using test::Gate;
using test::ManualClock;
using test::PoolWatcher;
using State = BackgroundTaskState;

BackgroundTaskRequest request(std::string kind, std::string scope, bool cancellable = true, bool supersede = true) {
    BackgroundTaskRequest r;
    r.title = "Task " + kind;
    r.kind = std::move(kind);
    r.scope = std::move(scope);
    r.cancellable = cancellable;
    r.supersede = supersede;
    return r;
}

// A body that says it started, then waits for its gate.
std::function<int(BackgroundTaskContext&)> heldBody(std::latch& started, Gate& gate, int value = 1) {
    return [&started, &gate, value](BackgroundTaskContext&) {
        started.count_down();
        gate.wait();
        return value;
    };
}

// How the task under test ends.
enum class Drive {
    returns,                 // its body returns 7
    throwsText,              // throws std::runtime_error("boom")
    throwsEmptyText,         // throws an exception whose what() is empty
    throwsOther,             // throws an int
    throwsCancelled,         // throws BackgroundTaskCancelled
    cancelledRunning,        // `cancel` while its body runs; the body then returns normally
    supersededRunning,       // a newer task of its kind and scope arrives while it runs
    scopeCancelledRunning,   // `cancelScope` while it runs, though it is not cancellable
    cancelledQueued,         // `cancel` while it waits behind another task
    supersededQueued,        // a newer task of its kind and scope arrives while it waits
    scopeCancelledQueued,    // `cancelScope` while it waits, though it is not cancellable
};

struct EmptyTextError : std::exception {
    const char* what() const noexcept override { return ""; }
};

struct TransitionCase {
    const char* name;
    Drive drive;
    State state;
    const char* message;
    bool cancelRequested;
    bool ranBody;
};

class TransitionTest : public testing::TestWithParam<TransitionCase> {};

TEST_P(TransitionTest, EndsInItsStateWithItsTextAndCallbacks) {
    const TransitionCase& c = GetParam();
    // Everything the bodies touch is declared before the pool, whose
    // destructor waits for running bodies.
    ManualClock clock;
    std::latch blockerStarted(1);
    Gate blockerGate;
    std::latch started(1);
    Gate gate;
    bool bodyRan = false;
    std::optional<int> completed;
    std::optional<BackgroundTaskSnapshot> outcome;
    BackgroundWork pool(1, clock.function());
    PoolWatcher watcher(pool);
    const bool queuedCase = c.drive == Drive::cancelledQueued || c.drive == Drive::supersededQueued ||
                            c.drive == Drive::scopeCancelledQueued;
    const bool cancellable = c.drive != Drive::scopeCancelledRunning && c.drive != Drive::scopeCancelledQueued;

    // Holds the one worker so that the task under test stays queued.
    if (queuedCase) {
        pool.submit<int>(request("blocker", "other"), heldBody(blockerStarted, blockerGate), {}, {});
        blockerStarted.wait();
    }

    const Drive drive = c.drive;
    const std::uint64_t id = pool.submit<int>(
        request("k", "s", cancellable),
        [&](BackgroundTaskContext&) -> int {
            bodyRan = true;
            started.count_down();
            gate.wait();
            switch (drive) {
                case Drive::throwsText: throw std::runtime_error("boom");
                case Drive::throwsEmptyText: throw EmptyTextError();
                case Drive::throwsOther: throw 42;
                case Drive::throwsCancelled: throw BackgroundTaskCancelled();
                default: return 7;
            }
        },
        [&](int value) { completed = value; }, [&](const BackgroundTaskSnapshot& s) { outcome = s; });

    if (!queuedCase) started.wait();
    clock.set(2.5);
    std::optional<std::uint64_t> newer;
    switch (c.drive) {
        case Drive::cancelledRunning:
        case Drive::cancelledQueued: EXPECT_TRUE(pool.cancel(id)); break;
        case Drive::scopeCancelledRunning:
        case Drive::scopeCancelledQueued:
            EXPECT_FALSE(pool.cancel(id));
            EXPECT_EQ(pool.cancelScope("s"), 1u);
            break;
        case Drive::supersededRunning:
        case Drive::supersededQueued: newer = pool.submit<int>(request("k", "s"), [](BackgroundTaskContext&) { return 8; }, {}, {}); break;
        default: break;
    }
    clock.set(4.0);
    gate.open();
    blockerGate.open();
    watcher.waitEnded(id);
    if (newer) watcher.waitEnded(*newer);
    pool.deliverFinished();

    const auto snapshot = pool.snapshot(id);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->state, c.state);
    EXPECT_EQ(snapshot->message, c.message);
    EXPECT_EQ(snapshot->cancelRequested, c.cancelRequested);
    EXPECT_EQ(bodyRan, c.ranBody);
    if (c.state == State::finished) {
        EXPECT_EQ(completed, 7);
        EXPECT_FALSE(outcome);
        EXPECT_DOUBLE_EQ(snapshot->seconds, 4.0);
    } else {
        EXPECT_FALSE(completed) << "a result of an unfinished task reached its completion";
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->state, c.state);
        EXPECT_EQ(outcome->message, c.message);
    }
    // A task retired from the queue never ran: no time passed for it.
    if (!c.ranBody) {
        EXPECT_EQ(snapshot->seconds, 0.0);
    }
    if (newer) {
        EXPECT_EQ(pool.snapshot(*newer)->state, State::finished);
    }
}

const TransitionCase kTransitions[] = {
    {"Finishes", Drive::returns, State::finished, "", false, true},
    {"FailsWithText", Drive::throwsText, State::failed, "boom", false, true},
    {"FailsWithoutText", Drive::throwsEmptyText, State::failed, "background_task_failed: the task failed", false, true},
    {"FailsWithOtherValue", Drive::throwsOther, State::failed, "background_task_failed: the task failed", false, true},
    {"CancelsItself", Drive::throwsCancelled, State::cancelled, "operation_cancelled: the task was cancelled", false, true},
    {"CancelledRunning", Drive::cancelledRunning, State::cancelled, "operation_cancelled: the task was cancelled", true, true},
    {"SupersededRunning", Drive::supersededRunning, State::superseded, "operation_superseded: a newer request replaced it", true, true},
    {"ScopeCancelledRunning", Drive::scopeCancelledRunning, State::cancelled, "operation_cancelled: the task was cancelled", true, true},
    {"CancelledQueued", Drive::cancelledQueued, State::cancelled, "operation_cancelled: the task was cancelled", true, false},
    {"SupersededQueued", Drive::supersededQueued, State::superseded, "operation_superseded: a newer request replaced it", false, false},
    {"ScopeCancelledQueued", Drive::scopeCancelledQueued, State::cancelled, "operation_cancelled: the task was cancelled", true, false},
};

INSTANTIATE_TEST_SUITE_P(Pool, TransitionTest, testing::ValuesIn(kTransitions),
                         [](const testing::TestParamInfo<TransitionCase>& info) { return info.param.name; });

TEST(BackgroundWorkTest, IdentitiesRiseByOneAlsoForSupersedingSubmissions) {
    std::latch started(1);
    Gate gate;
    BackgroundWork pool(1, {});
    PoolWatcher watcher(pool);
    EXPECT_EQ(pool.submit<int>(request("k", "s"), heldBody(started, gate), {}, {}), 1u);
    started.wait();
    EXPECT_EQ(pool.submit<int>(request("k", "s"), [](BackgroundTaskContext&) { return 0; }, {}, {}), 2u);
    EXPECT_EQ(pool.submit<int>(request("k", "s"), [](BackgroundTaskContext&) { return 0; }, {}, {}), 3u);
    gate.open();
    watcher.waitEnded(3);
    EXPECT_EQ(pool.snapshot(1)->state, State::superseded);
    EXPECT_EQ(pool.snapshot(2)->state, State::superseded);
    EXPECT_EQ(pool.snapshot(3)->state, State::finished);
}

TEST(BackgroundWorkTest, SupersessionNeedsTheFlagAndTheSameKindAndScope) {
    std::latch started(1);
    Gate gate;
    BackgroundWork pool(1, {});
    PoolWatcher watcher(pool);
    pool.submit<int>(request("blocker", "b"), heldBody(started, gate), {}, {});
    started.wait();
    const auto first = pool.submit<int>(request("k", "s"), [](BackgroundTaskContext&) { return 0; }, {}, {});
    pool.submit<int>(request("k", "s", true, false), [](BackgroundTaskContext&) { return 0; }, {}, {});
    pool.submit<int>(request("other", "s"), [](BackgroundTaskContext&) { return 0; }, {}, {});
    pool.submit<int>(request("k", "S"), [](BackgroundTaskContext&) { return 0; }, {}, {});  // scopes are case-sensitive
    const auto last = pool.submit<int>(request("k", "other"), [](BackgroundTaskContext&) { return 0; }, {}, {});
    EXPECT_EQ(pool.snapshot(first)->state, State::queued);
    gate.open();
    watcher.waitEnded(last);
    for (std::uint64_t id = 1; id <= last; ++id) EXPECT_EQ(pool.snapshot(id)->state, State::finished) << id;
}

TEST(BackgroundWorkTest, CancelRefusesWhatItMayNotStop) {
    std::latch started(1);
    Gate gate;
    BackgroundWork pool(1, {});
    PoolWatcher watcher(pool);
    const auto running = pool.submit<int>(request("k", "s"), heldBody(started, gate), {}, {});
    started.wait();
    const auto fixedQueued = pool.submit<int>(request("k2", "s", false), [](BackgroundTaskContext&) { return 0; }, {}, {});
    EXPECT_FALSE(pool.cancel(fixedQueued));
    EXPECT_EQ(pool.snapshot(fixedQueued)->state, State::queued);
    EXPECT_TRUE(pool.cancel(running));
    EXPECT_FALSE(pool.cancel(running)) << "a second stop request of a running task";
    const auto stopping = pool.snapshot(running);
    EXPECT_EQ(stopping->state, State::running) << "a stop is only a request until the body returns";
    EXPECT_TRUE(stopping->cancelRequested);
    EXPECT_FALSE(pool.cancel(999));
    gate.open();
    watcher.waitEnded(fixedQueued);
    EXPECT_FALSE(pool.cancel(running)) << "an ended task";
    EXPECT_FALSE(pool.cancel(fixedQueued));
}

TEST(BackgroundWorkTest, NoWorkersMeansOneAndAFifthTaskWaitsUntilAWorkerIsFree) {
    {
        BackgroundWork pool(0, {});
        PoolWatcher watcher(pool);
        const auto id = pool.submit<int>(request("k", "s"), [](BackgroundTaskContext&) { return 3; }, {}, {});
        watcher.waitEnded(id);
        EXPECT_EQ(pool.snapshot(id)->state, State::finished);
    }
    ManualClock clock;
    std::latch started(4);
    Gate gate;
    BackgroundWork pool(4, clock.function());
    PoolWatcher watcher(pool);
    for (int i = 0; i < 4; ++i) pool.submit<int>(request("k" + std::to_string(i), "s"), heldBody(started, gate), {}, {});
    started.wait();
    const auto fifth = pool.submit<int>(request("k5", "s"), [](BackgroundTaskContext&) { return 0; }, {}, {});
    clock.set(3.0);
    const auto waiting = pool.snapshot(fifth);
    EXPECT_EQ(waiting->state, State::queued);
    EXPECT_EQ(waiting->seconds, 0.0);
    const auto listed = pool.snapshots();
    ASSERT_EQ(listed.size(), 5u);
    for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].taskId, i + 1);
    gate.open();
    watcher.waitEnded(fifth);
    EXPECT_EQ(pool.snapshot(fifth)->state, State::finished);
}

TEST(BackgroundWorkTest, RecentKeepsTheSixteenNewestAndSnapshotsFollowATaskToTheEnd) {
    ManualClock clock;
    std::latch started(1);
    Gate gate;
    BackgroundWork pool(1, clock.function());
    PoolWatcher watcher(pool);
    EXPECT_EQ(pool.deliverFinished(), 0u);

    const auto first = pool.submit<int>(request("k", "s"), heldBody(started, gate), {}, {});
    started.wait();
    clock.set(1.5);
    EXPECT_EQ(pool.snapshot(first)->state, State::running);
    EXPECT_DOUBLE_EQ(pool.snapshot(first)->seconds, 1.5);
    gate.open();
    watcher.waitEnded(first);
    clock.set(9.0);
    const auto ended = pool.snapshot(first);  // from the ended list, not yet delivered
    EXPECT_EQ(ended->state, State::finished);
    EXPECT_DOUBLE_EQ(ended->seconds, 1.5) << "an ended task's time stops at its end";
    EXPECT_TRUE(pool.recent().empty());
    EXPECT_EQ(pool.deliverFinished(), 1u);
    EXPECT_EQ(pool.snapshot(first)->state, State::finished);  // now from recent

    std::uint64_t last = 0;
    for (int i = 0; i < 16; ++i) last = pool.submit<int>(request("k", "s", true, false), [](BackgroundTaskContext&) { return 0; }, {}, {});
    watcher.waitEnded(last);
    EXPECT_EQ(pool.deliverFinished(), 16u);
    const auto kept = pool.recent();
    ASSERT_EQ(kept.size(), 16u);
    EXPECT_EQ(kept.front().taskId, last) << "newest first";
    EXPECT_EQ(kept.back().taskId, first + 1);
    EXPECT_FALSE(pool.snapshot(first)) << "dropped out of recent";
}

TEST(BackgroundWorkTest, CallbacksRunOnTheDeliveringThreadInEndOrder) {
    BackgroundWork pool(2, {});
    PoolWatcher watcher(pool);
    std::vector<std::string> calls;
    const auto done = pool.submit<int>(request("a", "s"), [](BackgroundTaskContext&) { return 5; },
                                       [&](int v) { calls.push_back("completion " + std::to_string(v)); }, {});
    watcher.waitEnded(done);
    const auto failed = pool.submit<int>(request("b", "s"), [](BackgroundTaskContext&) -> int { throw std::logic_error("no"); },
                                         [&](int) { calls.push_back("wrong"); },
                                         [&](const BackgroundTaskSnapshot& s) { calls.push_back("outcome " + s.message); });
    watcher.waitEnded(failed);
    const auto silent = pool.submit<int>(request("c", "s"), [](BackgroundTaskContext&) { return 1; }, {}, {});
    watcher.waitEnded(silent);
    EXPECT_TRUE(calls.empty()) << "nothing is called on a worker";
    EXPECT_EQ(pool.deliverFinished(), 3u);
    EXPECT_EQ(calls, (std::vector<std::string>{"completion 5", "outcome no"}));
}

TEST(BackgroundWorkTest, ProgressNotificationsShareOneThrottleAndTheFirstComesAtOnce) {
    ManualClock clock;
    clock.set(100.0);
    std::atomic<int> notified{0};
    std::latch reported(2);
    std::latch firstReported(1);
    Gate secondGo, release;
    std::shared_ptr<BackgroundTaskContext::Shared> keptHook;
    BackgroundWork pool(2, clock.function());
    pool.setChangeNotifier([&] { ++notified; }, 0.1);

    pool.submit<int>(request("a", "s"), [&](BackgroundTaskContext& c) {
        c.shared->report("reading", 1, 4);
        keptHook = c.shared;
        firstReported.count_down();
        reported.count_down();
        release.wait();
        return 0;
    }, {}, {});
    firstReported.wait();
    EXPECT_EQ(notified.load(), 1) << "the first progress of a pool's life notifies at once";
    pool.submit<int>(request("b", "s"), [&](BackgroundTaskContext& c) {
        c.shared->report("writing", 2, 4);  // another task, same pool, same instant
        reported.count_down();
        secondGo.wait();
        return 0;
    }, {}, {});
    reported.wait();
    EXPECT_EQ(notified.load(), 1) << "a second hook within the interval";
    clock.advance(0.25);
    keptHook->changed();
    EXPECT_EQ(notified.load(), 2);

    const auto snapshots = pool.snapshots();
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].stage, "reading");
    EXPECT_EQ(snapshots[0].completed, 1u);
    EXPECT_EQ(snapshots[0].total, 4u);

    pool.setChangeNotifier([&] { ++notified; }, std::numeric_limits<double>::quiet_NaN());
    clock.advance(0.05);
    keptHook->changed();
    EXPECT_EQ(notified.load(), 2) << "a NaN interval means 0.1 s";
    pool.setChangeNotifier([&] { ++notified; }, -1.0);
    keptHook->changed();
    EXPECT_EQ(notified.load(), 2) << "-1 means 0.1 s";
    clock.advance(0.25);
    keptHook->changed();
    EXPECT_EQ(notified.load(), 3);

    release.open();
    secondGo.open();
}

TEST(BackgroundWorkTest, TheBodySeesItsStopTokenProgressCellAndKernelCancellation) {
    topology::EvaluationProgress outside;
    topology::kernelContext().progress = &outside;  // this thread's, untouched by the worker
    std::latch started(1);
    Gate stopSeen;
    bool kernelSawStopBefore = true, kernelSawStopAfter = false, tokenMatches = false;
    BackgroundWork pool(1, {});
    PoolWatcher watcher(pool);
    const auto id = pool.submit<int>(request("k", "s"), [&](BackgroundTaskContext& c) {
        tokenMatches = currentStopToken().stop_possible() && !currentStopToken().stop_requested();
        topology::markEvaluationStage(2, 12);
        kernelSawStopBefore = document::evaluationCancelled();
        started.count_down();
        stopSeen.wait();
        kernelSawStopAfter = document::evaluationCancelled() && currentStopToken().stop_requested() &&
                             c.stopToken.stop_requested();
        return 0;
    }, {}, {});
    started.wait();
    const auto running = pool.snapshot(id);
    EXPECT_EQ(running->stage, "intersecting faces");
    EXPECT_EQ(running->total, 12u);
    EXPECT_TRUE(pool.cancel(id));
    stopSeen.open();
    watcher.waitEnded(id);
    EXPECT_TRUE(tokenMatches);
    EXPECT_FALSE(kernelSawStopBefore);
    EXPECT_TRUE(kernelSawStopAfter);
    EXPECT_EQ(outside.stage.load(), 0) << "the kernel wrote into the task's cell, not the caller's";
    EXPECT_EQ(pool.snapshot(id)->stage, "") << "an ended task shows no kernel stage";
    topology::kernelContext().progress = nullptr;
}

TEST(BackgroundWorkTest, ARunScopeRestoresTheThreadAlsoWhenTheBodyThrows) {
    auto look = [] {
        return std::tuple(topology::kernelContext().progress, currentStopToken().stop_possible(),
                          topology::kernelContext().cancellation);
    };
    const auto fresh = look();
    EXPECT_EQ(fresh, std::tuple(nullptr, false, nullptr)) << "a thread outside a task is never stopped";
    std::stop_source outerSource;
    topology::EvaluationProgress outerCell;
    {
        TaskRunScope outer(outerSource.get_token(), &outerCell);
        const auto during = look();
        try {
            std::stop_source innerSource;
            topology::EvaluationProgress innerCell;
            TaskRunScope inner(innerSource.get_token(), &innerCell);
            innerSource.request_stop();
            EXPECT_TRUE(document::evaluationCancelled());
            throw std::runtime_error("leaves the scope");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(look(), during);
        EXPECT_EQ(std::get<0>(during), &outerCell);
        EXPECT_FALSE(document::evaluationCancelled()) << "the outer run was not asked to stop";
        outerSource.request_stop();
        EXPECT_TRUE(document::evaluationCancelled()) << "a stop during the run reaches the kernel's flag";
    }
    EXPECT_EQ(look(), fresh);
}

TEST(BackgroundWorkTest, DestructionStopsRunningBodiesAndWaitsForThem) {
    std::atomic<bool> returned{false};
    std::shared_ptr<BackgroundTaskContext::Shared> keptHook;
    std::atomic<int> notified{0};
    std::latch started(1);
    {
        BackgroundWork pool(2, {});
        pool.submit<int>(request("k", "s", false), [&](BackgroundTaskContext& c) {
            keptHook = c.shared;
            started.count_down();
            std::mutex m;
            std::condition_variable_any stopped;
            std::unique_lock lock(m);
            stopped.wait(lock, c.stopToken, [] { return false; });
            returned = true;
            return 0;
        }, {}, {});
        started.wait();
        pool.setChangeNotifier([&] { ++notified; }, 0.0);
    }
    EXPECT_TRUE(returned.load()) << "the destructor waited for the stopped body";
    keptHook->changed();
    EXPECT_EQ(notified.load(), 0) << "a hook of a pool that is gone does nothing";
}

TEST(BackgroundWorkTest, DestructionIsBoundedWhenABodyIgnoresItsStop) {
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<std::latch>(1);
    std::latch started(1);
    {
        BackgroundWork pool(1, {});
        pool.submit<int>(request("k", "s"), [&started, gate, finished](BackgroundTaskContext&) {
            started.count_down();
            gate->wait();
            finished->count_down();
            return 0;
        }, {}, {});
        started.wait();
        pool.shutdown(0.0);  // returns at once; the destructor's wait is then the only one
        const auto later = pool.submit<int>(request("k2", "s"), [](BackgroundTaskContext&) { return 0; }, {}, {});
        EXPECT_FALSE(pool.snapshot(later)) << "a pool that shut down takes no more work";
        gate->open();
    }
    finished->wait();  // the body ended after its pool, touching only what it owns
}

TEST(BackgroundWorkTest, TheProcessPoolIsOneObject) {
    EXPECT_EQ(&BackgroundWork::instance(), &BackgroundWork::instance());
    EXPECT_GE(BackgroundWork::instance().now(), 0.0);
}

}  // namespace
}  // namespace morvi::application
