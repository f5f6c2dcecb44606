#pragma once

// The sketches the region benchmarks arrange, the same for the kernel and the
// reference library: a grid of 64 horizontal and 64 vertical lines of length
// 63 one unit apart (128 curves, 3,844 crossings inside, 3,969 unit cells),
// and 512 circles of radius 1 on a 16 x 32 lattice 1.5 apart, each crossing
// its neighbours.

#include <cstddef>
#include <vector>

namespace morvi::bench {

inline constexpr int kRegionGridLines = 64;
inline constexpr std::size_t kRegionCircleRows = 16;
inline constexpr std::size_t kRegionCircleColumns = 32;
inline constexpr double kRegionCircleSpacing = 1.5;

struct RegionBenchLine {
    double x0, y0, x1, y1;
};

struct RegionBenchCircle {
    double cx, cy, radius;
};

[[nodiscard]] std::vector<RegionBenchLine> regionGridLines();
[[nodiscard]] std::vector<RegionBenchCircle> regionLatticeCircles();

}  // namespace morvi::bench
