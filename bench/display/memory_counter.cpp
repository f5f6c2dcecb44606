#include "bench/display/memory_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace morvi::bench {
namespace {

std::atomic<std::size_t> currentBytes{0};
std::atomic<std::size_t> peakBytes{0};
std::atomic<std::size_t> baselineBytes{0};

// Each block carries its size in a header of max_align_t alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedAllocate(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = currentBytes.fetch_add(size) + size;
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void countedFree(void* pointer) noexcept {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    currentBytes.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}

}  // namespace

void resetPeakAllocation() {
    baselineBytes = currentBytes.load();
    peakBytes = currentBytes.load();
}

std::size_t peakAllocationSinceReset() { return peakBytes.load() - baselineBytes.load(); }

}  // namespace morvi::bench

void* operator new(std::size_t size) { return morvi::bench::countedAllocate(size); }
void* operator new[](std::size_t size) { return morvi::bench::countedAllocate(size); }
void operator delete(void* pointer) noexcept { morvi::bench::countedFree(pointer); }
void operator delete[](void* pointer) noexcept { morvi::bench::countedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { morvi::bench::countedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { morvi::bench::countedFree(pointer); }
