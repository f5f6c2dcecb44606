#pragma once
// Bytes allocated through the global operator new of this executable: the
// benchmarks read the peak above a starting level to compare the memory of
// two implementations run on the same input.

#include <cstddef>

namespace morvi::bench {

void resetPeakAllocation();
// The most bytes held at once since the last reset, above the level then.
[[nodiscard]] std::size_t peakAllocationSinceReset();

}  // namespace morvi::bench
