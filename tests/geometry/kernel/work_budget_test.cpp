// The work budget's rules are what keeps every module's reported work units
// and failure order as they were: where a refused charge is counted, whether
// cancel or the limit is checked first, whether a cancel is latched, and
// whether the caller's own callback object is asked.

#include "geometry/kernel/work_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/kernel/cancel_latch.h"

namespace morvi::geometry {
namespace {

using CancelCheck = WorkBudgetRules::CancelCheck;

TEST(WorkBudgetTest, AtMostTheLimitIsGrantedAndTheRulesSayWhatARefusalCounts) {
    struct Case {
        const char* name;
        bool countRefused;
        std::vector<std::uint64_t> charges;
        std::vector<WorkStop> stops;
        std::uint64_t usedAfter;
    };
    constexpr WorkStop go = WorkStop::none;
    constexpr WorkStop out = WorkStop::exhausted;
    const Case cases[] = {
        {"counted, unit charges", true, {1, 1, 1, 1}, {go, go, go, out}, 4},
        {"not counted, unit charges", false, {1, 1, 1, 1}, {go, go, go, out}, 3},
        {"counted, a large charge", true, {2, 5}, {go, out}, 7},
        {"not counted, a refused charge leaves room", false, {2, 5, 1}, {go, out, go}, 3},
        {"nothing to charge at the limit", false, {3, 0}, {go, go}, 3},
    };
    for (const Case& c : cases) {
        WorkBudget budget(3, {}, {.countRefused = c.countRefused});
        for (std::size_t i = 0; i < c.charges.size(); ++i)
            EXPECT_EQ(budget.charge(c.charges[i]), c.stops[i]) << c.name << ", charge " << i;
        EXPECT_EQ(budget.used(), c.usedAfter) << c.name;
        EXPECT_EQ(budget.remaining(), c.usedAfter < 3 ? 3 - c.usedAfter : 0) << c.name;
    }
}

TEST(WorkBudgetTest, CancelIsAskedBeforeOrAfterTheLimitAsTheRulesSay) {
    const std::function<bool()> always = [] { return true; };
    WorkBudget spentFirst(0, always, {.cancelCheck = CancelCheck::beforeLimit});
    EXPECT_EQ(spentFirst.charge(), WorkStop::cancelled);
    EXPECT_EQ(spentFirst.used(), 0u) << "a cancelled charge is not counted";

    WorkBudget limitFirst(0, always, {.cancelCheck = CancelCheck::afterLimit});
    EXPECT_EQ(limitFirst.charge(), WorkStop::exhausted);

    WorkBudget withRoom(5, always, {.cancelCheck = CancelCheck::afterLimit});
    EXPECT_EQ(withRoom.charge(), WorkStop::cancelled);
    EXPECT_EQ(withRoom.used(), 1u) << "checked after the limit, the unit was already counted";

    WorkBudget never(1, std::function<bool()>{});
    EXPECT_FALSE(never.cancelled());
    EXPECT_EQ(never.charge(), WorkStop::none);
}

TEST(WorkBudgetTest, ALatchedCancelIsAskedUntilItAnswersTrueAndNeverAgain) {
    int asked = 0;
    // Answers true once, then false: only a latch keeps the cancel.
    const std::function<bool()> once = [&asked] { return ++asked == 2; };
    WorkBudget latched(100, once, {.latchCancel = true});
    EXPECT_EQ(latched.charge(), WorkStop::none);
    EXPECT_EQ(latched.charge(), WorkStop::cancelled);
    EXPECT_EQ(latched.charge(), WorkStop::cancelled);
    EXPECT_TRUE(latched.cancelCallback()());
    EXPECT_EQ(asked, 2);

    asked = 0;
    WorkBudget unlatched(100, once);
    EXPECT_EQ(unlatched.charge(), WorkStop::none);
    EXPECT_EQ(unlatched.charge(), WorkStop::cancelled);
    EXPECT_EQ(unlatched.charge(), WorkStop::none);
    EXPECT_EQ(asked, 3);
}

TEST(WorkBudgetTest, ABorrowedCallbackIsTheCallersOwnObject) {
    int calls = 0;
    // State inside the callable: a copy would count apart from the caller's.
    std::function<bool()> counting = [n = 0, &calls]() mutable {
        calls = ++n;
        return n >= 3;
    };
    WorkBudget borrowed(10, &counting);
    EXPECT_EQ(borrowed.charge(), WorkStop::none);
    EXPECT_FALSE(counting()) << "the caller's object saw the budget's question";
    EXPECT_EQ(borrowed.charge(), WorkStop::cancelled);

    WorkBudget owning(10, counting);
    EXPECT_EQ(owning.charge(), WorkStop::cancelled) << "the copy starts from the caller's state";
    (void)counting();
    EXPECT_EQ(calls, 4) << "the copy asked itself, not the caller's object";

    CancelLatch borrowedLatch(&counting);
    CancelLatch none(nullptr);
    EXPECT_TRUE(borrowedLatch());
    EXPECT_FALSE(none());
}

TEST(WorkBudgetTest, TheStopHandlerRaisesTheModulesOwnFailure) {
    const WorkStopHandler raise = [](WorkStop stop) {
        throw std::runtime_error(stop == WorkStop::cancelled ? "cancelled" : "exhausted");
    };
    auto message = [](const std::function<void()>& run) -> std::string {
        try {
            run();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no failure";
    };
    bool cancel = false;
    const std::function<bool()> flag = [&cancel] { return cancel; };
    WorkBudget budget(1, &flag, {.onStop = raise});
    EXPECT_EQ(message([&] { budget.charge(); }), "no failure");
    EXPECT_EQ(message([&] { budget.pollCancel(); }), "no failure");
    EXPECT_EQ(message([&] { budget.charge(); }), "exhausted");
    cancel = true;
    EXPECT_EQ(message([&] { budget.pollCancel(); }), "cancelled");
    EXPECT_EQ(message([&] { budget.charge(); }), "cancelled");
}

}  // namespace
}  // namespace morvi::geometry
