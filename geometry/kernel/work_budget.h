#pragma once

// The work budget of one kernel call: units charged against a limit, and the
// caller's cancel callback asked on every charge. Kernel steps take a work
// budget and a cancel callback; this is the one counter behind them.
//
// Modules differ on purpose in a few points, kept because results (and the
// work units a result reports) depend on them; they are the rules below.
// Every module keeps its own failure: the budget says why the work must stop
// and hands that to the module's `onStop`, which throws the module's error.

#include <cstdint>
#include <functional>

#include "geometry/kernel/cancel_latch.h"

namespace morvi::geometry {

// Why the work must stop; `none` lets it go on.
enum class WorkStop : std::uint8_t { none, cancelled, exhausted };

// Called with every stop before the budget reports it; a module's handler
// throws its own failure and never returns.
using WorkStopHandler = void (*)(WorkStop);

struct WorkBudgetRules {
    // When a charge asks the cancel callback: before checking the limit, so
    // a cancel wins over an exhausted budget, or after it.
    enum class CancelCheck : std::uint8_t { beforeLimit, afterLimit };

    CancelCheck cancelCheck = CancelCheck::beforeLimit;
    // Remembers a cancel once seen and never asks the callback again (see
    // CancelLatch); otherwise the callback is asked on every charge.
    bool latchCancel = false;
    // Whether a refused charge still counts. Counted, `used()` passes the
    // limit by the refused units; not counted, it never passes the limit.
    // Either way at most `limit` units are granted.
    bool countRefused = true;
    WorkStopHandler onStop = nullptr;
};

class WorkBudget {
public:
    // Owns `cancel`; an empty callback never cancels.
    explicit WorkBudget(std::uint64_t limit, std::function<bool()> cancel = {}, WorkBudgetRules rules = {});
    // Borrows `*cancel`, which must outlive the budget.
    WorkBudget(std::uint64_t limit, const std::function<bool()>* cancel, WorkBudgetRules rules = {});

    // Asks the cancel callback and charges `units`, in the order the rules
    // give; `none` when the work may go on.
    WorkStop charge(std::uint64_t units = 1);
    // Asks the cancel callback only; true (after `onStop`) when cancelled.
    bool pollCancel();
    // Asks the cancel callback as the rules say, without `onStop`.
    [[nodiscard]] bool cancelled();
    // Counts `units` without any check.
    void count(std::uint64_t units = 1) noexcept { used_ += units; }

    [[nodiscard]] std::uint64_t used() const noexcept { return used_; }
    [[nodiscard]] std::uint64_t limit() const noexcept { return limit_; }
    [[nodiscard]] std::uint64_t remaining() const noexcept { return used_ < limit_ ? limit_ - used_ : 0; }
    // A callback that asks `cancelled()`, for steps that take a cancel
    // callback of their own; valid while the budget lives.
    [[nodiscard]] std::function<bool()> cancelCallback();

private:
    WorkStop stop(WorkStop why) const;
    [[nodiscard]] bool exhaustedBy(std::uint64_t units);

    std::uint64_t limit_;
    std::uint64_t used_ = 0;
    WorkBudgetRules rules_;
    CancelLatch cancel_;
};

}  // namespace morvi::geometry
