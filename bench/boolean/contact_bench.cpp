// The planar contact engines on flush-contact cases: the engine alone
// (planarContactPocket / planarContactUnion) and the whole Boolean entry on
// the same operands. For the cases bounded by planes the entry takes the
// polyhedral engine, so the two rows give the contact engines' time ratio
// against the general path; for the curved cases the entry reaches the
// contact engines itself (there is no general curved engine yet). The
// first argument indexes contactCases(); "success" is 1 for a validated
// B-rep.

#include <benchmark/benchmark.h>

#include "bench/boolean/contact_inputs.h"
#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

namespace morvi::bench {
namespace {

using topology::SolidBooleanOperation;

void report(benchmark::State& state, const ContactCase& c, const topology::SolidUnionResult& result) {
    state.SetLabel(c.name + (c.planar ? " (planar)" : " (curved)"));
    state.counters["success"] = result.brep != nullptr ? 1.0 : 0.0;
    state.counters["faces"] = result.brep != nullptr ? static_cast<double>(result.brep->storage.faces.size()) : 0.0;
}

void BM_Contact_Engine(benchmark::State& state) {
    const ContactCase& c = contactCases().at(static_cast<std::size_t>(state.range(0)));
    const std::vector<topology::SolidUnionOperand> operands = contactOperands(c);
    topology::SolidUnionResult result;
    for (auto _ : state) {
        result = c.operation == SolidBooleanOperation::subtract
                     ? topology::planarContactPocket(operands, 77, {}, {}, {})
                     : topology::planarContactUnion(operands, 77, {}, {}, {}, true);
        benchmark::DoNotOptimize(result.brep);
    }
    report(state, c, result);
}

void BM_Contact_Entry(benchmark::State& state) {
    const ContactCase& c = contactCases().at(static_cast<std::size_t>(state.range(0)));
    const std::vector<topology::SolidUnionOperand> operands = contactOperands(c);
    topology::SolidUnionResult result;
    for (auto _ : state) {
        result = topology::evaluateSolidBoolean(c.operation, operands, 77, {}, {}, {},
                                                topology::newestSolidUnionCanonicalization());
        benchmark::DoNotOptimize(result.brep);
    }
    report(state, c, result);
}

BENCHMARK(BM_Contact_Engine)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Contact_Entry)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench
