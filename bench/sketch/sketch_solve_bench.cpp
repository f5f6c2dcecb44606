#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/sketch/sketch_workloads.h"
#include "document/sketch/joined_endpoints.h"
#include "document/sketch/solver/sketch_continuation.h"
#include "document/sketch/solver/sketch_solve.h"

namespace {

using morvi::document::SketchFeature;

template <class Make>
const SketchFeature& cached(std::map<std::int64_t, std::unique_ptr<SketchFeature>>& cache, std::int64_t n, Make make) {
    auto& sketch = cache[n];
    if (!sketch) sketch = std::make_unique<SketchFeature>(make(static_cast<std::size_t>(n)));
    return *sketch;
}

void solveEach(benchmark::State& state, const SketchFeature& draft) {
    for (auto _ : state) {
        SketchFeature sketch = draft;
        std::string error;
        if (!morvi::document::solve(sketch, std::nullopt, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(sketch);
    }
}

void BM_SolveRectanglesOfLines(benchmark::State& state) {
    static std::map<std::int64_t, std::unique_ptr<SketchFeature>> cache;
    const SketchFeature& draft = cached(cache, state.range(0), morvi::bench::rectanglesOfLines);
    solveEach(state, draft);
    state.counters["unknowns"] = static_cast<double>(8 * state.range(0));
}
BENCHMARK(BM_SolveRectanglesOfLines)->RangeMultiplier(2)->Range(8, 256)->Unit(benchmark::kMillisecond);

void BM_SolveRectanglesOfCorners(benchmark::State& state) {
    static std::map<std::int64_t, std::unique_ptr<SketchFeature>> cache;
    const SketchFeature& draft = cached(cache, state.range(0), morvi::bench::rectanglesOfCorners);
    solveEach(state, draft);
    state.counters["unknowns"] = static_cast<double>(8 * state.range(0));
}
BENCHMARK(BM_SolveRectanglesOfCorners)->RangeMultiplier(2)->Range(8, 512)->Unit(benchmark::kMillisecond);

void BM_SolveTangentChain(benchmark::State& state) {
    static std::map<std::int64_t, std::unique_ptr<SketchFeature>> cache;
    const SketchFeature& draft = cached(cache, state.range(0), morvi::bench::tangentChain);
    solveEach(state, draft);
}
BENCHMARK(BM_SolveTangentChain)->RangeMultiplier(2)->Range(8, 256)->Unit(benchmark::kMillisecond);

void BM_SolveArcChain(benchmark::State& state) {
    static std::map<std::int64_t, std::unique_ptr<SketchFeature>> cache;
    const SketchFeature& draft =
        cached(cache, state.range(0), [](std::size_t arcs) { return morvi::bench::arcChain(arcs, false); });
    solveEach(state, draft);
}
BENCHMARK(BM_SolveArcChain)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_SolveEqualSidedPolygon(benchmark::State& state) {
    static std::map<std::int64_t, std::unique_ptr<SketchFeature>> cache;
    const SketchFeature& draft = cached(cache, state.range(0), morvi::bench::equalSidedPolygon);
    solveEach(state, draft);
}
BENCHMARK(BM_SolveEqualSidedPolygon)->Arg(200)->Unit(benchmark::kMillisecond);

// A soft drag of one corner of 25 rectangles (100 lines), solved exactly
// afterwards, as an interactive drag does on every pointer move.
void BM_DragHundredEntities(benchmark::State& state) {
    static const SketchFeature solved = [] {
        SketchFeature sketch = morvi::bench::rectanglesOfLines(25);
        if (!morvi::document::solve(sketch)) throw std::logic_error("drag sketch does not solve");
        return sketch;
    }();
    const auto corner =
        morvi::document::SketchEndpointReference{morvi::document::sketchEntityId(solved.entities[4 * 12 + 1]), 2};
    const auto at = *morvi::document::sketchEndpointPosition(solved, corner);
    int step = 0;
    for (auto _ : state) {
        SketchFeature sketch = solved;
        const double offset = 0.5 + 0.1 * (step++ % 5);
        std::string error;
        if (!morvi::document::solveSketch(
                sketch, std::make_pair(corner, morvi::geometry::ParameterPoint2(at.u + offset, at.v + offset)), &error,
                true)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(sketch);
    }
}
BENCHMARK(BM_DragHundredEntities)->Unit(benchmark::kMillisecond);

}  // namespace
