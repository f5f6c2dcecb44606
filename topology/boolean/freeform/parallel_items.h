#pragma once

// The freeform engine's parallel item scheme: n independent items computed on
// the calling thread and on short-lived worker threads, each under its own
// item work record (item_work_context.h), with everything an item leaves
// behind returned in item order so that the caller can merge the items as
// if they had run one after the other.
//
// Only the calling thread ever asks the caller's cancel callback: while it
// computes items (through its item record) and every millisecond while it
// waits for the workers. A true answer raises the launch's stop flag, which
// every item's stop checks read.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace morvi::topology {
struct EvaluationProgress;
}

namespace morvi::topology::freeform_detail {

struct ItemOutcome {
    std::uint64_t workUsed = 0;
    std::uint64_t idsIssued = 0;
    bool cancelled = false;
    bool budgetExceeded = false;
    // What the item threw; empty when it returned.
    std::exception_ptr failure;
};

// Runs item(k) for every k below n, on min(n, max(1, hardware threads))
// threads, the calling thread among them; every worker evaluates under the
// calling thread's kernel context. Each item gets a fresh record whose
// budget is `workLimit`; the items of the launch together are held to the
// same `workLimit`. When `progress` is set its done count rises by one for
// every item that returns. Nothing thrown by an item leaves a worker: it is
// captured in the item's outcome. No thread outlives the call.
[[nodiscard]] std::vector<ItemOutcome> parallelFor(std::size_t n, std::uint64_t workLimit,
                                                   const std::function<bool()>& cancel,
                                                   const std::function<void(std::size_t)>& item,
                                                   EvaluationProgress* progress);

// The number of threads a launch of n items uses.
[[nodiscard]] std::size_t parallelItemThreads(std::size_t n);

}  // namespace morvi::topology::freeform_detail
