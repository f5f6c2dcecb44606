// A plate cut by N round tools (N = 10, 100, 500) through the kernel's
// Boolean entry, where the exact prismatic engine takes it, and through
// Open CASCADE's BRepAlgoAPI_Cut on the same solids when that library is
// installed. Counters: "success" (a valid result), "volumeError" (relative,
// against the exact volume) and "vertexDeviation" (the largest distance of
// a result vertex from its analytic position; for the kernel also of an
// analytic position from the nearest vertex).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tests/topology/boolean/prismatic/prismatic_cases.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include <BRepCheck_Analyzer.hxx>

#include "tests/topology/boolean/prismatic/reference_curved_prisms.h"
#include "tests/topology/boolean/reference_prisms.h"
#endif

namespace morvi::bench {
namespace {

using topology::testing::CurvedCase;

void BM_Kernel_PlateWithHoles(benchmark::State& state) {
    const CurvedCase plate = topology::testing::plateWithHoles(static_cast<std::size_t>(state.range(0)));
    const std::vector<topology::SolidUnionOperand> operands = topology::testing::curvedOperands(plate.operands);
    topology::SolidUnionResult result;
    for (auto _ : state) {
        result = topology::evaluateSolidBoolean(plate.operation, operands, 77, {}, plate.limits, {},
                                                topology::newestSolidUnionCanonicalization());
        benchmark::DoNotOptimize(result.brep);
    }
    state.counters["success"] = result.brep != nullptr ? 1.0 : 0.0;
    if (result.brep == nullptr) return;
    state.counters["volumeError"] =
        std::fabs(topology::testing::prismaticBrepVolume(*result.brep) - plate.volume) / plate.volume;
    state.counters["vertexDeviation"] = topology::testing::vertexDeviation(*result.brep, plate.vertices);
}

BENCHMARK(BM_Kernel_PlateWithHoles)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

#ifdef MORVI_BENCH_WITH_OCCT

void BM_Reference_PlateWithHoles(benchmark::State& state) {
    const CurvedCase plate = topology::testing::plateWithHoles(static_cast<std::size_t>(state.range(0)));
    const std::vector<TopoDS_Shape> shapes = topology::testing::referenceCurvedPrisms(plate.operands);
    TopoDS_Shape result;
    for (auto _ : state) {
        result = topology::testing::referenceBoolean(plate.operation, shapes);
        benchmark::DoNotOptimize(result);
    }
    state.counters["success"] = !result.IsNull() && BRepCheck_Analyzer(result).IsValid() ? 1.0 : 0.0;
    if (result.IsNull()) return;
    state.counters["volumeError"] = std::fabs(topology::testing::volumeOf(result) - plate.volume) / plate.volume;
    state.counters["vertexDeviation"] =
        topology::testing::farthestFromExpected(topology::testing::referenceVertices(result), plate.vertices);
}

BENCHMARK(BM_Reference_PlateWithHoles)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
}  // namespace morvi::bench
