#pragma once

// How far the peak resident size grows while some work runs once.

#include <functional>

namespace morvi::bench {

// In KiB, measured in a forked child so that earlier runs leave no freed
// memory to reuse. Coarse (pages), but alike for every side compared; -1
// when the child could not report.
[[nodiscard]] double peakGrowthKiB(const std::function<void()>& work);

}  // namespace morvi::bench
