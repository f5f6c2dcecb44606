#include "geometry/kernel/work_budget.h"

#include <utility>

namespace morvi::geometry {

WorkBudget::WorkBudget(std::uint64_t limit, std::function<bool()> cancel, WorkBudgetRules rules)
    : limit_(limit), rules_(rules), cancel_(std::move(cancel)) {}

WorkBudget::WorkBudget(std::uint64_t limit, const std::function<bool()>* cancel, WorkBudgetRules rules)
    : limit_(limit), rules_(rules), cancel_(cancel) {}

WorkStop WorkBudget::charge(std::uint64_t units) {
    const bool cancelFirst = rules_.cancelCheck == WorkBudgetRules::CancelCheck::beforeLimit;
    if (cancelFirst && cancelled()) return stop(WorkStop::cancelled);
    if (exhaustedBy(units)) return stop(WorkStop::exhausted);
    if (!cancelFirst && cancelled()) return stop(WorkStop::cancelled);
    return WorkStop::none;
}

bool WorkBudget::pollCancel() {
    if (!cancelled()) return false;
    stop(WorkStop::cancelled);
    return true;
}

bool WorkBudget::cancelled() { return rules_.latchCancel ? cancel_() : cancel_.ask(); }

std::function<bool()> WorkBudget::cancelCallback() {
    return [this] { return cancelled(); };
}

WorkStop WorkBudget::stop(WorkStop why) const {
    if (rules_.onStop != nullptr) rules_.onStop(why);
    return why;
}

bool WorkBudget::exhaustedBy(std::uint64_t units) {
    if (rules_.countRefused) {
        used_ += units;
        return used_ > limit_;
    }
    if (used_ > limit_ || limit_ - used_ < units) return true;
    used_ += units;
    return false;
}

}  // namespace morvi::geometry
