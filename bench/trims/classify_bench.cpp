// Points classified per second by the certified winding classification on
// the benchmark faces.

#include <benchmark/benchmark.h>

#include "bench/trims/trim_bench_faces.h"
#include "geometry/trims/trim_point_classification.h"

namespace morvi::bench {
namespace {

void classifyNative(benchmark::State& state) {
    const BenchFace face = benchFaces()[static_cast<std::size_t>(state.range(0))];
    const std::vector<geometry::NativeTrimLoop> loops = nativeLoops(face);
    const std::vector<geometry::ParameterPoint2> points = benchPoints(face);
    const geometry::TrimLimits limits;
    std::size_t inside = 0, unresolved = 0;
    for (auto _ : state) {
        inside = unresolved = 0;
        for (const geometry::ParameterPoint2& p : points) {
            const geometry::TrimPointClassification result = geometry::classifyTrimPoint(loops, p, 1e-7, limits, {});
            inside += result.location == geometry::TrimLocation::inside;
            unresolved += result.location == geometry::TrimLocation::unresolved;
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
    state.SetLabel(faceName(face.kind));
    state.counters["inside"] = static_cast<double>(inside);
    state.counters["unresolved"] = static_cast<double>(unresolved);
}
BENCHMARK(classifyNative)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench
