// The seeded random pairs of the differential test (boxes, prisms,
// cylinders, spheres and tori under random rigid placements) and the special
// positions, by category: the share of runs each side settles and the time
// it takes, ours through the kernel's entry beside Open CASCADE's
// BRepAlgoAPI on the same solids. Every run of a category is one iteration.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "tests/topology/boolean/random_pair_cases.h"
#include "topology/boolean/solid_boolean.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include "tests/topology/boolean/reference_primitives.h"
#include "tests/topology/boolean/reference_prisms.h"
#endif

namespace morvi::bench {
namespace {

using topology::SolidBooleanOperation;
using topology::testing::RandomPair;
using topology::testing::RandomPrimitive;

constexpr std::uint64_t benchSeed = 46000;
constexpr std::size_t benchPairs = 60;
const std::array<const char*, 3> categories{"planar-planar", "planar-curved", "curved-curved"};
const std::array<SolidBooleanOperation, 3> benchOperations{
    SolidBooleanOperation::unite, SolidBooleanOperation::subtract, SolidBooleanOperation::intersect};

struct BenchRun {
    SolidBooleanOperation operation;
    RandomPrimitive first;
    RandomPrimitive second;
};

std::vector<BenchRun> runsOf(int category) {
    std::vector<BenchRun> runs;
    if (category == 3) {
        for (const topology::testing::SpecialPosition& row : topology::testing::specialPositions())
            runs.push_back({row.operation, row.first, row.second});
        return runs;
    }
    for (std::size_t i = 0; i < benchPairs; ++i) {
        const RandomPair pair = topology::testing::randomPrimitivePair(benchSeed, i);
        if (pair.category() != categories[static_cast<std::size_t>(category)]) continue;
        for (const SolidBooleanOperation operation : benchOperations)
            runs.push_back({operation, pair.first, pair.second});
    }
    return runs;
}

const char* labelOf(int category) { return category == 3 ? "special positions" : categories[category]; }

void reportShare(benchmark::State& state, double settled, double runs) {
    state.counters["runs"] = runs;
    state.counters["settled_share"] = runs > 0 ? settled / runs : 0.0;
    state.counters["runs_per_second"] = benchmark::Counter(runs, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RandomPairs_Ours(benchmark::State& state) {
    const int category = static_cast<int>(state.range(0));
    state.SetLabel(labelOf(category));
    const std::vector<BenchRun> runs = runsOf(category);
    double settled = 0.0;
    for (auto _ : state) {
        settled = 0.0;
        for (const BenchRun& run : runs) {
            const std::vector<topology::SolidUnionOperand> operands{
                topology::testing::randomPrimitiveOperand(run.first, 1),
                topology::testing::randomPrimitiveOperand(run.second, 2)};
            const topology::SolidUnionResult result = topology::evaluateSolidBoolean(
                run.operation, operands, 900, {}, {}, {}, topology::newestSolidUnionCanonicalization());
            if (result.settled()) settled += 1.0;
            benchmark::DoNotOptimize(result);
        }
    }
    reportShare(state, settled, static_cast<double>(runs.size()));
}
BENCHMARK(BM_RandomPairs_Ours)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);

#ifdef MORVI_BENCH_WITH_OCCT
void BM_RandomPairs_Reference(benchmark::State& state) {
    const int category = static_cast<int>(state.range(0));
    state.SetLabel(labelOf(category));
    const std::vector<BenchRun> runs = runsOf(category);
    double settled = 0.0;
    for (auto _ : state) {
        settled = 0.0;
        for (const BenchRun& run : runs) {
            const TopoDS_Shape result = topology::testing::referenceBoolean(
                run.operation, {topology::testing::referencePrimitive(run.first),
                                topology::testing::referencePrimitive(run.second)});
            if (topology::testing::referenceShapeValid(result)) settled += 1.0;
            benchmark::DoNotOptimize(result);
        }
    }
    reportShare(state, settled, static_cast<double>(runs.size()));
}
BENCHMARK(BM_RandomPairs_Reference)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond);
#endif

}  // namespace
}  // namespace morvi::bench
