// The freeform engine's stop checks: one work unit per check against one
// budget, the caller's cancel callback asked only on the thread that built
// the engine, and budget exhaustion and cancellation kept apart up to the
// result the entry returns.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_failure_result.h"
#include "topology/boolean/freeform/item_work_context.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using freeform_detail::ItemWorkContext;
using freeform_detail::ItemWorkContextScope;
using testing::makeEngine;

SolidUnionLimits workLimit(std::uint64_t units) {
    SolidUnionLimits limits;
    limits.maxWork = units;
    return limits;
}

// The code and message of the failure throwIfStopped raises, or "" when it
// lets the work go on.
std::pair<std::string, std::string> stopOf(Engine& engine) {
    try {
        engine.throwIfStopped();
    } catch (const Failure& failure) {
        return {failure.code, failure.what()};
    }
    return {"", ""};
}

TEST(FreeformStopChecks, BudgetAllowsExactlyItsUnits) {
    struct Case {
        std::uint64_t budget;
        int quietChecks;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 3}}) {
        SCOPED_TRACE(c.budget);
        auto engine = makeEngine(workLimit(c.budget));
        for (int i = 0; i < c.quietChecks; ++i) EXPECT_FALSE(engine->stopRequested());
        EXPECT_TRUE(engine->stopRequested());
        EXPECT_TRUE(engine->stopRequested());
        EXPECT_EQ(engine->workUsed.load(), c.budget);
        EXPECT_EQ(engine->remainingWork(), 0u);
        EXPECT_EQ(stopOf(*engine),
                  std::make_pair(std::string("union_budget"), std::string("Freeform Boolean work budget exceeded")));
    }
}

TEST(FreeformStopChecks, CancelIsLatchedAndLosesToAnExhaustedBudget) {
    int calls = 0;
    auto engine = makeEngine(workLimit(5), [&] { return ++calls >= 2; });
    EXPECT_FALSE(engine->stopRequested());
    EXPECT_TRUE(engine->stopRequested());
    EXPECT_EQ(stopOf(*engine),
              std::make_pair(std::string("union_cancelled"), std::string("Freeform Boolean cancelled")));
    // Once cancelled the callback is not asked again, but every check still
    // charges its unit; at the limit the budget failure wins.
    EXPECT_EQ(calls, 2);
    while (engine->workUsed.load() < 5) (void)engine->stopRequested();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stopOf(*engine).first, "union_budget");
}

TEST(FreeformStopChecks, KernelServicesChargeThroughTheStopCallback) {
    auto engine = makeEngine(workLimit(2));
    const std::function<bool()> stop = engine->stopCallback();
    EXPECT_FALSE(stop());
    EXPECT_FALSE(stop());
    EXPECT_TRUE(stop());
    EXPECT_TRUE(engine->budgetExceeded.load());
}

// The entry's shared budget answers the cancel callback it hands the engine
// once it is spent; the engine still reports the budget, not a cancellation.
TEST(FreeformStopChecks, SpentSharedBudgetIsReportedAsBudgetNotCancel) {
    SharedBooleanBudget shared;
    shared.total = 3;
    KernelContext& context = kernelContext();
    context.sharedBudget = &shared;
    struct Unhook {
        ~Unhook() { kernelContext().sharedBudget = nullptr; }
    } unhook;
    auto engine = makeEngine({}, [&] { return shared.exhausted.load(); });
    int quiet = 0;
    while (!engine->stopRequested()) ++quiet;
    EXPECT_EQ(quiet, 3);
    EXPECT_EQ(stopOf(*engine).first, "union_budget");
    const SolidUnionResult result =
        freeform_detail::failedFreeformEvaluation(engine.get(), Failure("union_cancelled", "stopped"));
    EXPECT_EQ(result.code, "union_budget");
}

TEST(FreeformStopChecks, OnlyTheBuildingThreadAsksTheCancelCallback) {
    std::atomic<bool> cancelNow{false};
    std::vector<std::thread::id> askedOn;
    auto engine = makeEngine({}, [&] {
        askedOn.push_back(std::this_thread::get_id());
        return cancelNow.load();
    });
    const std::thread::id caller = std::this_thread::get_id();

    // A worker without an item record reads the latched flag only.
    std::thread([&] {
        for (int i = 0; i < 100; ++i) EXPECT_FALSE(engine->stopRequested());
    }).join();
    EXPECT_TRUE(askedOn.empty());

    // Items: the caller's record carries the callback and raises the shared
    // stop flag; a worker's record sees the flag without the callback.
    std::atomic<bool> stop{false};
    ItemWorkContext callerItem;
    callerItem.workLimit = 100;
    callerItem.stop = &stop;
    callerItem.cancel = &engine->cancel;
    cancelNow = true;
    {
        ItemWorkContextScope scope(callerItem);
        EXPECT_TRUE(engine->stopRequested());
    }
    EXPECT_TRUE(stop.load());
    bool workerStopped = false;
    std::string workerCode;
    std::thread([&] {
        ItemWorkContext item;
        item.workLimit = 100;
        item.stop = &stop;
        ItemWorkContextScope scope(item);
        workerStopped = engine->stopRequested();
        try {
            engine->throwIfStopped();
        } catch (const Failure& failure) {
            workerCode = failure.code;
        }
    }).join();
    EXPECT_TRUE(workerStopped);
    EXPECT_EQ(workerCode, "union_cancelled");
    ASSERT_FALSE(askedOn.empty());
    for (const std::thread::id& id : askedOn) EXPECT_EQ(id, caller);
    // Item work never reached the engine's own counter.
    EXPECT_EQ(engine->workUsed.load(), 100u);
}

TEST(FreeformStopChecks, ItemRecordsTakeTheChargeAndKeepTheirOwnBudget) {
    auto engine = makeEngine(workLimit(10));
    ItemWorkContext item;
    item.workLimit = 2;
    {
        ItemWorkContextScope scope(item);
        EXPECT_EQ(engine->remainingWork(), 2u);
        EXPECT_FALSE(engine->stopRequested());
        EXPECT_FALSE(engine->stopRequested());
        EXPECT_EQ(stopOf(*engine).first, "union_budget");
    }
    EXPECT_EQ(item.workUsed, 2u);
    EXPECT_TRUE(item.budgetExceeded);
    EXPECT_EQ(engine->workUsed.load(), 0u);
    EXPECT_EQ(engine->remainingWork(), 10u);
}

TEST(FreeformFailureResult, KeepsCodesSubjectsAndDetail) {
    auto engine = makeEngine();
    Failure failure("union_junction_error", "Coincident vertices exceed their positional budget");
    failure.subjects.push_back({FaceId(), {1, 7}, FaceId(3, 9)});
    failure.detail = [] { return std::string("gap 0.1"); };
    SolidUnionResult result = freeform_detail::failedFreeformEvaluation(engine.get(), failure);
    EXPECT_EQ(result.brep, nullptr);
    EXPECT_EQ(result.code, "union_junction_error");
    EXPECT_EQ(result.message, "Coincident vertices exceed their positional budget");
    ASSERT_EQ(result.failureFaces.size(), 1u);
    EXPECT_EQ(result.failureFaces[0].sourceFace, FaceId(3, 9));
    ASSERT_TRUE(result.detail);
    EXPECT_EQ(result.detail(), "gap 0.1");

    result = freeform_detail::failedFreeformEvaluation(engine.get(), std::invalid_argument("bad"));
    EXPECT_EQ(result.code, "union_freeform_invalid");
    EXPECT_EQ(result.message, "bad");
    result = freeform_detail::failedFreeformEvaluation(nullptr, failure);
    EXPECT_EQ(result.code, "union_freeform_invalid");

    // A cancelled engine reports the cancellation whatever ended it, and an
    // exhausted one the budget.
    auto cancelled = makeEngine({}, [] { return true; });
    (void)cancelled->stopRequested();
    EXPECT_EQ(freeform_detail::failedFreeformEvaluation(cancelled.get(), failure).code, "union_cancelled");
    auto spent = makeEngine(workLimit(0), [] { return true; });
    (void)spent->stopRequested();
    EXPECT_EQ(freeform_detail::failedFreeformEvaluation(spent.get(), std::runtime_error("x")).code, "union_budget");
}

TEST(FreeformEngine, ZeroNamespaceIsRefused) {
    try {
        Engine engine(SolidBooleanOperation::unite, {}, {}, {}, 0);
        FAIL() << "a zero namespace was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "ID namespace must be non-zero");
    }
}

}  // namespace
}  // namespace morvi::topology
