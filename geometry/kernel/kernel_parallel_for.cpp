#include "geometry/kernel/kernel_parallel_for.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace morvi::geometry {
namespace {

// Installs the caller's context for the lifetime of one drain of the counter.
class InstalledSnapshot {
public:
    explicit InstalledSnapshot(const topology::KernelContextSnapshot& snapshot) : saved_(snapshot.install()) {}
    ~InstalledSnapshot() { saved_.restore(); }
    InstalledSnapshot(const InstalledSnapshot&) = delete;
    InstalledSnapshot& operator=(const InstalledSnapshot&) = delete;

private:
    topology::KernelContextSnapshot saved_;
};

void drainItems(const topology::KernelContextSnapshot& snapshot, std::atomic<std::uint64_t>& next, std::uint64_t n,
                const std::function<void(std::uint64_t)>& body) {
    const InstalledSnapshot installed(snapshot);
    for (std::uint64_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) body(i);
}

std::atomic<std::uint64_t> hardwareThreadsOverride{0};
std::atomic<bool> hardwareThreadsOverridden{false};

}  // namespace

std::uint64_t parallelHardwareThreads() {
    if (hardwareThreadsOverridden.load()) return hardwareThreadsOverride.load();
    return std::thread::hardware_concurrency();
}

ParallelHardwareThreadsScope::ParallelHardwareThreadsScope(std::uint64_t threads)
    : previous_(hardwareThreadsOverride.load()), previousSet_(hardwareThreadsOverridden.load()) {
    hardwareThreadsOverride.store(threads);
    hardwareThreadsOverridden.store(true);
}

ParallelHardwareThreadsScope::~ParallelHardwareThreadsScope() {
    hardwareThreadsOverride.store(previous_);
    hardwareThreadsOverridden.store(previousSet_);
}

std::uint64_t parallelWorkerCount(std::uint64_t items, std::uint64_t hardwareThreads) {
    if (items < 4) return 0;
    return std::min(std::max<std::uint64_t>(1, hardwareThreads), items) - 1;
}

void parallelFor(std::uint64_t n, const std::function<void(std::uint64_t)>& body) {
    const topology::KernelContextSnapshot snapshot = topology::KernelContextSnapshot::capture();
    std::atomic<std::uint64_t> next{0};
    const std::uint64_t extra = parallelWorkerCount(n, parallelHardwareThreads());
    std::vector<std::thread> workers;
    try {
        workers.reserve(extra);
        for (std::uint64_t k = 0; k < extra; ++k) {
            workers.emplace_back([&] { drainItems(snapshot, next, n, body); });
        }
    } catch (const std::exception&) {
        // Fewer threads only means less parallelism: the caller drains the rest.
    }
    drainItems(snapshot, next, n, body);
    for (std::thread& worker : workers) worker.join();
}

}  // namespace morvi::geometry
