// The same Booleans through Open CASCADE's BRepAlgoAPI_Fuse, _Cut and _Common
// on the same solids (sewn from faces, loaded once), each result checked with
// BRepCheck_Analyzer as the kernel's results are validated.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepCheck_Analyzer.hxx>
#include <TopExp_Explorer.hxx>

#include "bench/boolean/bench_inputs.h"
#include "tests/topology/boolean/reference_prisms.h"

namespace morvi::bench {
namespace {

using topology::SolidBooleanOperation;

void evaluate(benchmark::State& state, const std::vector<PrismShape>& prismShapes) {
    const auto operation = static_cast<SolidBooleanOperation>(state.range(0));
    double success = 0.0;
    double faces = 0.0;
    const std::vector<TopoDS_Shape> shapes = topology::testing::referencePrisms(prismShapes);
    for (auto _ : state) {
        const TopoDS_Shape result = topology::testing::referenceBoolean(operation, shapes);
        success = !result.IsNull() && BRepCheck_Analyzer(result).IsValid() ? 1.0 : 0.0;
        faces = 0.0;
        for (TopExp_Explorer face(result, TopAbs_FACE); face.More(); face.Next()) faces += 1.0;
    }
    state.counters["success"] = success;
    state.counters["faces"] = faces;
}

void BM_Reference_BoxPair(benchmark::State& state) { evaluate(state, boxPair()); }
void BM_Reference_TurnedPrismPair(benchmark::State& state) {
    evaluate(state, turnedPrismPair(static_cast<std::size_t>(state.range(1))));
}
void BM_Reference_Polyhedron(benchmark::State& state) {
    evaluate(state, slottedPolyhedron(static_cast<std::size_t>(state.range(1))));
}

BENCHMARK(BM_Reference_BoxPair)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_TurnedPrismPair)->ArgsProduct({{0, 1, 2}, {8, 16, 32, 64, 128}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_Polyhedron)->ArgsProduct({{1}, {100, 200, 500, 1000}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif
