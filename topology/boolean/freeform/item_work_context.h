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

#include <atomic>
#include <cstdint>
#include <functional>

#include "geometry/ids/identifier_generator.h"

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

    // Asks the cancel callback (calling thread only) and the stop flag,
    // charges one unit, and answers whether the item must stop.
    bool stopRequested();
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
