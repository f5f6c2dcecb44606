// The kernel's Booleans of curved solids through evaluateSolidBoolean, on
// the cases of the curved quality test (cylinder and cube, crossing
// cylinders, sphere and box, sphere and cylinder, torus and box, a spline
// lid, three operands at once), one block cut by n spheres in one Boolean
// against n Booleans in turn, and the union of two spline solids of 20 to
// 500 faces. "success" is 1 for a validated B-rep;
// "volume_error" is the relative distance of its volume from the exact one;
// "faces_per_second" the result's faces over the time of one Boolean.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/boolean/curved_bench_cases.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

namespace morvi::bench {
namespace {

using topology::SolidBooleanOperation;
using topology::SolidUnionOperand;
using topology::SolidUnionResult;

// The entry takes at most 32 operands and the freeform engine 256 faces by
// default; the block and 32 spheres need one operand more, the spline
// solids more faces.
SolidUnionResult curvedKernelBoolean(SolidBooleanOperation operation, const std::vector<SolidUnionOperand>& operands,
                                     std::uint64_t idNamespace = 77) {
    topology::SolidUnionLimits limits;
    limits.maxOperands = 64;
    limits.maxFaces = 100'000;
    return topology::evaluateSolidBoolean(operation, operands, idNamespace, {}, limits, {},
                                          topology::newestSolidUnionCanonicalization());
}

// The volume error only where the exact volume is known.
void reportCurvedResult(benchmark::State& state, const SolidUnionResult& result,
                        std::optional<double> exactVolume = std::nullopt) {
    const bool built = result.brep != nullptr;
    const double faces = built ? static_cast<double>(result.brep->storage.faces.size()) : 0.0;
    state.counters["success"] = built ? 1.0 : 0.0;
    state.counters["faces"] = faces;
    state.counters["faces_per_second"] = benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate);
    if (!built) state.SetLabel(result.code);
    if (!exactVolume) return;
    state.counters["volume_error"] =
        built ? std::fabs(topology::testing::trimmedRegionVolume(*result.brep) - *exactVolume) / *exactVolume : 1.0;
}

void BM_Curved_Kernel(benchmark::State& state) {
    const topology::testing::CurvedBooleanCase& c = curvedBenchCases().at(static_cast<std::size_t>(state.range(0)));
    const std::vector<SolidUnionOperand> operands = topology::testing::curvedOperands(c.operands);
    SolidUnionResult result;
    for (auto _ : state) {
        result = curvedKernelBoolean(c.operation, operands);
        benchmark::DoNotOptimize(result.brep);
    }
    reportCurvedResult(state, result, c.volume);
    state.SetLabel(c.name + (result.brep == nullptr ? " [" + result.code + "]" : std::string()));
}

// One Boolean of the block and all n spheres.
void BM_Curved_Kernel_DimpledBlockAtOnce(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<SolidUnionOperand> operands =
        topology::testing::curvedOperands(topology::testing::dimpledBlock(n));
    SolidUnionResult result;
    for (auto _ : state) {
        result = curvedKernelBoolean(SolidBooleanOperation::subtract, operands);
        benchmark::DoNotOptimize(result.brep);
    }
    reportCurvedResult(state, result, dimpledBlockVolume(n));
}

// The block cut by one sphere after the other: each result is the next base.
void BM_Curved_Kernel_DimpledBlockInTurn(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<SolidUnionOperand> operands =
        topology::testing::curvedOperands(topology::testing::dimpledBlock(n));
    SolidUnionResult result;
    for (auto _ : state) {
        SolidUnionOperand base = operands.front();
        for (std::size_t i = 1; i < operands.size(); ++i) {
            const std::vector<SolidUnionOperand> pair{base, operands[i]};
            result = curvedKernelBoolean(SolidBooleanOperation::subtract, pair, 2000 + i);
            if (result.brep == nullptr) break;
            base = dimpledBlockStep(result, i);
        }
        benchmark::DoNotOptimize(result.brep);
    }
    reportCurvedResult(state, result, dimpledBlockVolume(n));
}

// The union of two spline sectors of k + 2 faces each. With k a multiple of
// 4 profile corners sit where the corner circles of the two tubes cross
// exactly, a meeting the cover does not resolve yet; 18 and 50 keep clear.
void BM_Curved_Kernel_SplineSectors(benchmark::State& state) {
    const SplineSectorPair pair = splineSectorPair(static_cast<std::size_t>(state.range(0)));
    SolidUnionResult result;
    for (auto _ : state) {
        result = curvedKernelBoolean(SolidBooleanOperation::unite, pair.operands);
        benchmark::DoNotOptimize(result.brep);
    }
    reportCurvedResult(state, result);
}

BENCHMARK(BM_Curved_Kernel)
    ->DenseRange(0, static_cast<int>(curvedBenchCases().size()) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curved_Kernel_DimpledBlockAtOnce)->Arg(3)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curved_Kernel_DimpledBlockInTurn)->Arg(3)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curved_Kernel_SplineSectors)
    ->Arg(18)
    ->Arg(50)
    ->Arg(48)
    ->Arg(128)
    ->Arg(248)
    ->Arg(498)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench
