// The kernel's planar region arrangement, document::sketchRegions, on the
// grid of lines (once bare, where every inner crossing leaves the cells out,
// and once with a sketch point on every crossing, giving every cell) and on
// the lattice of circles. "regions" and "crossings" count the result.

#include <benchmark/benchmark.h>

#include "bench/features/bench_region_sketches.h"
#include "document/regions/region_arrangement.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::bench {
namespace {

constexpr double kRegionTolerance = 1e-6;

document::SketchFeature gridSketch(bool pointsOnCrossings) {
    std::vector<document::SketchEntity> entities;
    std::uint64_t id = 1;
    for (const RegionBenchLine& line : regionGridLines())
        entities.push_back(document::testing::lineCurve(id++, line.x0, line.y0, line.x1, line.y1));
    if (pointsOnCrossings) {
        for (int i = 1; i + 1 < kRegionGridLines; ++i)
            for (int j = 1; j + 1 < kRegionGridLines; ++j)
                entities.push_back(document::SketchPointEntity{
                    document::testing::curveId(id++), {static_cast<double>(i), static_cast<double>(j)}, false});
    }
    return document::testing::planarSketch(std::move(entities));
}

document::SketchFeature circleSketch() {
    std::vector<document::SketchEntity> entities;
    std::uint64_t id = 1;
    for (const RegionBenchCircle& circle : regionLatticeCircles())
        entities.push_back(document::testing::circleCurve(id++, circle.cx, circle.cy, circle.radius));
    return document::testing::planarSketch(std::move(entities));
}

void arrange(benchmark::State& state, const document::SketchFeature& sketch) {
    double regions = 0.0;
    double crossings = 0.0;
    for (auto _ : state) {
        const document::SketchRegionResult result = document::sketchRegions(sketch, kRegionTolerance);
        regions = static_cast<double>(result.regions.size());
        crossings = static_cast<double>(result.crossings.size());
        benchmark::DoNotOptimize(result);
    }
    state.counters["regions"] = regions;
    state.counters["crossings"] = crossings;
}

void BM_Kernel_SketchRegionsGrid64(benchmark::State& state) { arrange(state, gridSketch(false)); }
void BM_Kernel_SketchRegionsGrid64WithPoints(benchmark::State& state) { arrange(state, gridSketch(true)); }
void BM_Kernel_SketchRegions512Circles(benchmark::State& state) { arrange(state, circleSketch()); }

BENCHMARK(BM_Kernel_SketchRegionsGrid64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel_SketchRegionsGrid64WithPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel_SketchRegions512Circles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench
