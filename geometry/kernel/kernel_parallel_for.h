#pragma once

// Short-lived workers for independent kernel work items. Each worker runs
// under a copy of the caller's kernel context so revision rules and the shared
// Boolean budget hold there too; results travel back through per-item slots
// that the caller reads in item order.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "geometry/kernel/kernel_context_snapshot.h"

namespace morvi::geometry {

// What one item hands back to the calling thread.
template <class Result>
struct ItemSlot {
    std::optional<Result> result;
    std::uint64_t polls = 0;
    std::exception_ptr failure;

    // The cancel callback an item runs with: it counts and never cancels, so
    // the caller can replay the polls against the real callback afterwards.
    std::function<bool()> countingStub() {
        return [this] {
            ++polls;
            return false;
        };
    }
};

struct NoItemResult {};

// The hardware thread count every parallel step of the kernel plans with: the
// platform's, or the one a ParallelHardwareThreadsScope puts in force.
std::uint64_t parallelHardwareThreads();

// Extra threads for `items` items when the platform reports `hardwareThreads`.
std::uint64_t parallelWorkerCount(std::uint64_t items, std::uint64_t hardwareThreads);

// Replaces the platform's hardware thread count for every parallelFor of the
// process while it lives (a limit for hosts that share a machine, and the way
// to run the same work on one thread and on several).
class ParallelHardwareThreadsScope {
public:
    explicit ParallelHardwareThreadsScope(std::uint64_t threads);
    ~ParallelHardwareThreadsScope();
    ParallelHardwareThreadsScope(const ParallelHardwareThreadsScope&) = delete;
    ParallelHardwareThreadsScope& operator=(const ParallelHardwareThreadsScope&) = delete;

private:
    std::uint64_t previous_;
    bool previousSet_;
};

// Runs body(i) for every i below n exactly once, on the calling thread and
// on extra threads when there are at least four items. `body` must not throw.
void parallelFor(std::uint64_t n, const std::function<void(std::uint64_t)>& body);

// Replays the slot's polls against `cancel` (true from any poll ends the
// replay with true), then rethrows a captured failure.
template <class Result>
bool replayItemSlot(const ItemSlot<Result>& slot, const std::function<bool()>& cancel) {
    for (std::uint64_t i = 0; i < slot.polls; ++i) {
        if (cancel && cancel()) return true;
    }
    if (slot.failure) std::rethrow_exception(slot.failure);
    return false;
}

}  // namespace morvi::geometry
