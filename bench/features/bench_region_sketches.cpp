#include "bench/features/bench_region_sketches.h"

namespace morvi::bench {

std::vector<RegionBenchLine> regionGridLines() {
    std::vector<RegionBenchLine> lines;
    const double length = kRegionGridLines - 1;
    for (int i = 0; i < kRegionGridLines; ++i) {
        lines.push_back({0.0, static_cast<double>(i), length, static_cast<double>(i)});
        lines.push_back({static_cast<double>(i), 0.0, static_cast<double>(i), length});
    }
    return lines;
}

std::vector<RegionBenchCircle> regionLatticeCircles() {
    std::vector<RegionBenchCircle> circles;
    for (std::size_t row = 0; row < kRegionCircleRows; ++row)
        for (std::size_t column = 0; column < kRegionCircleColumns; ++column)
            circles.push_back({kRegionCircleSpacing * static_cast<double>(column),
                               kRegionCircleSpacing * static_cast<double>(row), 1.0});
    return circles;
}

}  // namespace morvi::bench
