#pragma once

// The work record of one parallel item of the freeform engine. While a thread
// has one installed, every stop check, work charge and identity request of
// the engine on that thread goes to it, so items never touch the engine's own
// counters; the calling thread charges the engine afterwards, in item order.
//
// Only the thread that started the Boolean ever asks the caller's cancel
// callback (a callback written for an interface thread need not be
// thread-safe): that thread's item record carries the callback and sets the
// shared stop flag, which every other item record only reads.
//
// Items of one launch also charge the launch's work counter as they work, so
// that together they never spend more than the one budget they were launched
// with: without it every item could spend the whole remainder, and a Boolean
// would notice only at the merge that it did many times its budget.

#include <atomic>
#include <cstdint>
#include <functional>

#include "geometry/ids/identifier_generator.h"

namespace morvi::topology {
struct SharedBooleanBudget;
}

namespace morvi::topology::freeform_detail {

// The namespace of identities issued inside an item: provisional, unique
// within one item only.
inline constexpr std::uint64_t provisionalItemNamespace = 0x0070616972637572ULL;

struct ItemWorkContext {
    std::uint64_t workUsed = 0;
    std::uint64_t workLimit = 0;
    // The launch's stop flag, shared by all items of one launch.
    std::atomic<bool>* stop = nullptr;
    // Set only on the calling thread.
    const std::function<bool()>* cancel = nullptr;
    geometry::IdentifierGenerator identities{provisionalItemNamespace, 1};
    std::uint64_t idsIssued = 0;
    bool cancelled = false;
    bool budgetExceeded = false;
    // The launch's counter of the units all its items charged; its limit is
    // `workLimit`. Null outside a launch.
    std::atomic<std::uint64_t>* launchWork = nullptr;
    // The Boolean's budget shared by all its attempts, when one is installed.
    SharedBooleanBudget* sharedBudget = nullptr;

    // Asks the cancel callback (calling thread only) and the stop flag,
    // charges one unit, and answers whether the item must stop.
    bool stopRequested();
    // The units this item may still charge: its own remainder, and no more
    // than the launch has left.
    [[nodiscard]] std::uint64_t remaining() const noexcept;
};

// The item record installed on the calling thread; null when none is.
[[nodiscard]] ItemWorkContext* currentItemWorkContext() noexcept;

// Installs `context` on the calling thread for the scope's lifetime; on exit
// the thread has no item record, whatever it had before.
class ItemWorkContextScope {
public:
    explicit ItemWorkContextScope(ItemWorkContext& context) noexcept;
    ~ItemWorkContextScope();
    ItemWorkContextScope(const ItemWorkContextScope&) = delete;
    ItemWorkContextScope& operator=(const ItemWorkContextScope&) = delete;
};

}  // namespace morvi::topology::freeform_detail
