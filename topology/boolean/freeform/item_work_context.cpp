#include "topology/boolean/freeform/item_work_context.h"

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
    if (workUsed < workLimit) {
        ++workUsed;
    } else {
        budgetExceeded = true;
    }
    return cancelled || budgetExceeded;
}

ItemWorkContext* currentItemWorkContext() noexcept { return installedItemWorkContext(); }

ItemWorkContextScope::ItemWorkContextScope(ItemWorkContext& context) noexcept {
    installedItemWorkContext() = &context;
}

ItemWorkContextScope::~ItemWorkContextScope() { installedItemWorkContext() = nullptr; }

}  // namespace morvi::topology::freeform_detail
