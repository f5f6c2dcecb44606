#include "topology/boolean/freeform/item_work_context.h"

#include <algorithm>

#include "geometry/kernel/kernel_context.h"

namespace morvi::topology::freeform_detail {

namespace {

ItemWorkContext*& installedItemWorkContext() noexcept {
    thread_local ItemWorkContext* context = nullptr;
    return context;
}

}  // namespace

bool ItemWorkContext::stopRequested() {
    // Once cancelled the callback is not asked again.
    if (!cancelled && cancel != nullptr && *cancel && (*cancel)()) {
        cancelled = true;
        if (stop != nullptr) stop->exchange(true);
    }
    cancelled = cancelled || (stop != nullptr && stop->load());
    // A unit the launch refuses is not this item's either.
    if (workUsed < workLimit && (launchWork == nullptr || launchWork->fetch_add(1) < workLimit)) {
        ++workUsed;
    } else {
        budgetExceeded = true;
    }
    if (sharedBudget != nullptr && (sharedBudget->exhausted.load() || !sharedBudget->charge(1))) budgetExceeded = true;
    return cancelled || budgetExceeded;
}

std::uint64_t ItemWorkContext::remaining() const noexcept {
    std::uint64_t left = workLimit - std::min(workUsed, workLimit);
    if (launchWork != nullptr) left = std::min(left, workLimit - std::min(launchWork->load(), workLimit));
    return left;
}

ItemWorkContext* currentItemWorkContext() noexcept { return installedItemWorkContext(); }

ItemWorkContextScope::ItemWorkContextScope(ItemWorkContext& context) noexcept { installedItemWorkContext() = &context; }

ItemWorkContextScope::~ItemWorkContextScope() { installedItemWorkContext() = nullptr; }

}  // namespace morvi::topology::freeform_detail
