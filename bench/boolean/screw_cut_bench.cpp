// A 50-turn thread cut into a shaft through the kernel's Boolean entry,
// where the screw-cut engine takes it, and Open CASCADE's BRepAlgoAPI_Cut of
// the same shaft and the same helical sweep when that library is installed.
// Counters: "success" (a valid result), "faces", "edges", "vertices" (the
// result's size) and "volumeError" (relative to the thread's volume,
// against the sweep integrated along the exact helix).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tests/topology/boolean/screw_cut/thread_fixtures.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include "tests/topology/boolean/screw_cut/reference_threads.h"
#endif

namespace morvi::bench {
namespace {

using topology::testing::ThreadCase;

ThreadCase fiftyTurns(std::int64_t runsOut) {
    return topology::testing::threadCase(
        topology::SolidBooleanOperation::subtract, 50.0, 1,
        runsOut != 0 ? topology::testing::ThreadEnds::runsOutAtBoth : topology::testing::ThreadEnds::inside);
}

void setSizeCounters(benchmark::State& state, const topology::testing::BrepCounts& counts) {
    state.counters["faces"] = static_cast<double>(counts.faces);
    state.counters["edges"] = static_cast<double>(counts.edges);
    state.counters["vertices"] = static_cast<double>(counts.vertices);
}

void BM_Kernel_ThreadFiftyTurns(benchmark::State& state) {
    const ThreadCase c = fiftyTurns(state.range(0));
    const topology::testing::PlanarSolid shaft = topology::testing::makeShaft(61, c.shaft);
    const topology::testing::PlanarSolid tool = topology::testing::makeThreadTool(62, c.tool);
    const std::vector<topology::SolidUnionOperand> operands{topology::testing::operandOf(shaft, 1),
                                                            topology::testing::operandOf(tool, 2)};
    topology::SolidUnionResult result;
    for (auto _ : state) {
        result = topology::evaluateSolidBoolean(c.operation, operands, 77, {}, {}, {},
                                                topology::newestSolidUnionCanonicalization());
        benchmark::DoNotOptimize(result.brep);
    }
    state.counters["success"] = result.brep != nullptr ? 1.0 : 0.0;
    if (result.brep == nullptr) return;
    setSizeCounters(state, topology::testing::brepCounts(*result.brep));
    state.counters["volumeError"] =
        std::fabs(topology::testing::measuredVolume(c, *result.brep) - topology::testing::expectedVolume(c)) /
        topology::testing::threadVolume(c);
}

BENCHMARK(BM_Kernel_ThreadFiftyTurns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef MORVI_BENCH_WITH_OCCT

void BM_Reference_ThreadFiftyTurns(benchmark::State& state) {
    const ThreadCase c = fiftyTurns(state.range(0));
    // Built once, as the kernel's operands are: only the Boolean and its
    // validity check are timed.
    const TopoDS_Shape shaft = topology::testing::referenceShaft(c.shaft);
    const TopoDS_Shape tool = topology::testing::referenceThreadTool(c.tool);
    TopoDS_Shape result;
    for (auto _ : state) {
        result = topology::testing::referenceThreadBoolean(c.operation, shaft, tool);
        benchmark::DoNotOptimize(result);
    }
    state.counters["success"] = result.IsNull() ? 0.0 : 1.0;
    if (result.IsNull()) return;
    setSizeCounters(state, topology::testing::referenceCounts(result));
    state.counters["volumeError"] =
        std::fabs(topology::testing::referenceVolume(result) - topology::testing::expectedVolume(c)) /
        topology::testing::threadVolume(c);
}

BENCHMARK(BM_Reference_ThreadFiftyTurns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

#endif

}  // namespace
}  // namespace morvi::bench
