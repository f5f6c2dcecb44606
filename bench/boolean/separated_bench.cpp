// The separated-shell Boolean: its proof time against the number of face
// pairs (a box around an n-gon prism, every face pair proved apart), and on
// nested and disjoint curved solids the engine alone, the whole Boolean
// entry, and the freeform engine's preparation of the same operands. The
// freeform engine cannot finish a Boolean yet; its preparation alone is a
// lower bound of its cost, so the last row against the first gives the least
// gain of the separated-shell path. "success" is 1 for a B-rep whose volume
// (flux of P / 3) matches the exact one to 1e-6.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/boolean/separated_inputs.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/separated_shell/separated_shell_boolean.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

namespace morvi::bench {
namespace {

using topology::SolidBooleanOperation;

void reportSeparated(benchmark::State& state, const SeparatedCase& c, const topology::SolidUnionResult& result) {
    state.SetLabel(c.name);
    const bool exact =
        result.brep != nullptr && std::abs(topology::testing::fluxVolume(*result.brep) - c.volume) <= 1e-6 * c.volume;
    state.counters["success"] = exact ? 1.0 : 0.0;
}

void BM_SeparatedProof(benchmark::State& state) {
    const auto sides = static_cast<std::size_t>(state.range(0));
    using namespace topology::testing;
    const std::vector<topology::SolidUnionOperand> operands{
        operandOf(makeBlock(301, -10, -10, -10, 10, 10, 10), 1),
        operandOf(makePrism(302, regularPolygon(sides, 3.0), -2, 2), 2)};
    topology::SolidUnionLimits limits;
    limits.maxFaces = 1024;
    const topology::GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    topology::SolidUnionResult result;
    for (auto _ : state) {
        result = topology::separatedShellBoolean(SolidBooleanOperation::subtract, operands, 77, {}, limits, {});
        benchmark::DoNotOptimize(result.brep);
    }
    state.counters["face_pairs"] = static_cast<double>(6 * (sides + 2));
    state.counters["success"] = result.brep != nullptr ? 1.0 : 0.0;
}

void BM_Separated_Engine(benchmark::State& state) {
    const SeparatedCase& c = separatedCases().at(static_cast<std::size_t>(state.range(0)));
    const std::vector<topology::SolidUnionOperand> operands = separatedOperands(c);
    const topology::GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    topology::SolidUnionResult result;
    for (auto _ : state) {
        result = topology::separatedShellBoolean(c.operation, operands, 77, {}, {}, {});
        benchmark::DoNotOptimize(result.brep);
    }
    reportSeparated(state, c, result);
}

void BM_Separated_Entry(benchmark::State& state) {
    const SeparatedCase& c = separatedCases().at(static_cast<std::size_t>(state.range(0)));
    const std::vector<topology::SolidUnionOperand> operands = separatedOperands(c);
    topology::SolidUnionResult result;
    for (auto _ : state) {
        result = topology::evaluateSolidBoolean(c.operation, operands, 77, {}, {}, {},
                                                topology::newestSolidUnionCanonicalization());
        benchmark::DoNotOptimize(result.brep);
    }
    reportSeparated(state, c, result);
}

void BM_Separated_FreeformPreparation(benchmark::State& state) {
    const SeparatedCase& c = separatedCases().at(static_cast<std::size_t>(state.range(0)));
    const std::vector<topology::SolidUnionOperand> operands = separatedOperands(c);
    const topology::GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    std::size_t faces = 0;
    for (auto _ : state) {
        topology::freeform_detail::Engine engine(c.operation, {}, {}, {}, 77);
        engine.prepare(operands);
        faces = engine.faces.size();
        benchmark::DoNotOptimize(faces);
    }
    state.SetLabel(c.name);
    state.counters["faces"] = static_cast<double>(faces);
}

BENCHMARK(BM_SeparatedProof)->RangeMultiplier(2)->Range(4, 128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Separated_Engine)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Separated_Entry)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Separated_FreeformPreparation)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench
