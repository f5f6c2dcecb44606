#include "topology/boolean/freeform/parallel_items.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/kernel_context_snapshot.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "topology/boolean/freeform/item_work_context.h"

namespace morvi::topology::freeform_detail {

namespace {

struct ItemLaunch {
    std::size_t n = 0;
    std::uint64_t workLimit = 0;
    const std::function<bool()>* cancel = nullptr;
    const std::function<void(std::size_t)>* item = nullptr;
    EvaluationProgress* progress = nullptr;
    KernelContextSnapshot snapshot = KernelContextSnapshot::capture();
    std::vector<ItemOutcome>* outcomes = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> work{0};
    std::atomic<std::size_t> finished{0};
};

// Drains the launch's item counter on this thread. `caller` marks the thread
// that started the launch: only its item records carry the cancel callback.
void drainLaunchItems(ItemLaunch& launch, bool caller) {
    const KernelContextSnapshot saved = launch.snapshot.install();
    for (std::size_t k = launch.next.fetch_add(1); k < launch.n; k = launch.next.fetch_add(1)) {
        ItemWorkContext context;
        context.workLimit = launch.workLimit;
        context.stop = &launch.stop;
        context.cancel = caller ? launch.cancel : nullptr;
        context.launchWork = &launch.work;
        context.sharedBudget = kernelContext().sharedBudget;
        ItemOutcome& outcome = (*launch.outcomes)[k];
        {
            const ItemWorkContextScope installed(context);
            try {
                (*launch.item)(k);
                if (launch.progress != nullptr) launch.progress->completed.fetch_add(1);
            } catch (...) {
                outcome.failure = std::current_exception();
            }
        }
        outcome.workUsed = context.workUsed;
        outcome.idsIssued = context.idsIssued;
        outcome.cancelled = context.cancelled;
        outcome.budgetExceeded = context.budgetExceeded;
    }
    saved.restore();
}

}  // namespace

std::size_t parallelItemThreads(std::size_t n) {
    const std::uint64_t hardware = std::max<std::uint64_t>(1, geometry::parallelHardwareThreads());
    return static_cast<std::size_t>(std::min<std::uint64_t>(n, hardware));
}

std::vector<ItemOutcome> parallelFor(std::size_t n, std::uint64_t workLimit, const std::function<bool()>& cancel,
                                     const std::function<void(std::size_t)>& item, EvaluationProgress* progress) {
    std::vector<ItemOutcome> outcomes(n);
    ItemLaunch launch;
    launch.n = n;
    launch.workLimit = workLimit;
    launch.cancel = &cancel;
    launch.item = &item;
    launch.progress = progress;
    launch.outcomes = &outcomes;

    const std::size_t threads = parallelItemThreads(n);
    std::vector<std::thread> workers;
    workers.reserve(threads > 0 ? threads - 1 : 0);
    for (std::size_t k = 1; k < threads; ++k) {
        try {
            workers.emplace_back([&launch] {
                drainLaunchItems(launch, false);
                launch.finished.fetch_add(1);
            });
        } catch (...) {
            // Fewer threads only means less parallelism.
            break;
        }
    }
    drainLaunchItems(launch, true);
    while (launch.finished.load() < workers.size()) {
        if (cancel && cancel()) launch.stop.exchange(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& worker : workers) worker.join();
    return outcomes;
}

}  // namespace morvi::topology::freeform_detail
