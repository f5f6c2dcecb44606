#pragma once

// The process's counted heap (every operator new of bench_step), shared by
// its benchmark sources.

#include <cstddef>

namespace morvi::bench {
[[nodiscard]] std::size_t stepBenchLiveHeapBytes();
// Peak since the last reset.
[[nodiscard]] std::size_t stepBenchPeakHeapBytes();
void stepBenchResetPeakHeap();
}  // namespace morvi::bench
