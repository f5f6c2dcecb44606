// The kernel's solid Booleans through evaluateSolidBoolean at the newest
// revision. "success" is 1 when the result is a validated B-rep (the result
// builder validates it). The turned prisms and the polyhedra run with limits
// raised far enough for the planar polyhedral engine to finish; the
// "default limits" runs show where that engine stops under the defaults.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/boolean/bench_inputs.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

namespace morvi::bench {
namespace {

using topology::SolidBooleanOperation;

topology::SolidUnionLimits raisedLimits() {
    topology::SolidUnionLimits limits;
    limits.maxFaces = 100'000;
    limits.maxPlanes = 100'000;
    limits.maxCells = 100'000'000;
    limits.maxWork = 1ULL << 50;
    return limits;
}

void evaluate(benchmark::State& state, const std::vector<PrismShape>& prismShapes, SolidBooleanOperation operation,
              const topology::SolidUnionLimits& limits) {
    const std::vector<topology::SolidUnionOperand> operands = topology::testing::operandsOf(prismShapes);
    double success = 0.0;
    double faces = 0.0;
    for (auto _ : state) {
        const topology::SolidUnionResult result = topology::evaluateSolidBoolean(
            operation, operands, 77, {}, limits, {}, topology::newestSolidUnionCanonicalization());
        success = result.settled() ? 1.0 : 0.0;
        faces = result.brep != nullptr ? static_cast<double>(result.brep->storage.faces.size()) : 0.0;
        benchmark::DoNotOptimize(result.brep);
    }
    state.counters["success"] = success;
    state.counters["faces"] = faces;
}

SolidBooleanOperation operationOf(const benchmark::State& state) {
    return static_cast<SolidBooleanOperation>(state.range(0));
}

void BM_Kernel_BoxPair(benchmark::State& state) { evaluate(state, boxPair(), operationOf(state), {}); }
void BM_Kernel_TurnedPrismPair(benchmark::State& state) {
    evaluate(state, turnedPrismPair(static_cast<std::size_t>(state.range(1))), operationOf(state), raisedLimits());
}
void BM_Kernel_Polyhedron(benchmark::State& state) {
    evaluate(state, slottedPolyhedron(static_cast<std::size_t>(state.range(1))), operationOf(state), raisedLimits());
}
void BM_Kernel_PolyhedronDefaultLimits(benchmark::State& state) {
    evaluate(state, slottedPolyhedron(static_cast<std::size_t>(state.range(1))), operationOf(state), {});
}

BENCHMARK(BM_Kernel_BoxPair)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_TurnedPrismPair)->ArgsProduct({{0, 1, 2}, {8, 16, 32}})->Unit(benchmark::kMillisecond);
// The engine's work grows with the cube of the plane count: one run each.
BENCHMARK(BM_Kernel_TurnedPrismPair)->ArgsProduct({{0, 1, 2}, {64, 128}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel_Polyhedron)->ArgsProduct({{1}, {100, 200}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kernel_PolyhedronDefaultLimits)
    ->ArgsProduct({{1}, {10, 20, 40, 60, 80, 100}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench
