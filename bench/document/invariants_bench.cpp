#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "bench/document/bench_states.h"
#include "document/state/document_state.h"

namespace {

using morvi::document::DocumentState;

const DocumentState& checkedState(std::int64_t featureCount, std::int64_t sketchCount) {
    static std::map<std::pair<std::int64_t, std::int64_t>, std::unique_ptr<DocumentState>> states;
    auto& state = states[{featureCount, sketchCount}];
    if (state) return *state;
    morvi::bench::installBenchStateServices();
    morvi::bench::installBenchGateServices();
    state = std::make_unique<DocumentState>(morvi::bench::makeCheckedPartState(static_cast<std::size_t>(featureCount),
                                                                               static_cast<std::size_t>(sketchCount)));
    state->checkInvariants();  // a failure here aborts the run loudly
    return *state;
}

// The gate on a state whose last reconcile refreshed one sketch.
void BM_CheckInvariants(benchmark::State& state) {
    const DocumentState& checked = checkedState(state.range(0), state.range(1));
    for (auto _ : state) {
        checked.checkInvariants();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckInvariants)->Args({1000, 200})->Args({100, 20})->Unit(benchmark::kMicrosecond);

}  // namespace
