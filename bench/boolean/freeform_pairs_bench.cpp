// The freeform engine's face-pair step (Engine::run) on a turned n-gon prism
// pair of 68 and 132 faces in all, with 1, 2, 4 and 8 hardware threads in
// force: preparation and the contact stages run outside the timing. The
// speed-up is the 1-thread time over the n-thread time of the same input.
// Counters: candidate pairs handed on, and the share of the default budget
// the step charged.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/boolean/freeform_inputs.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_passes.h"

namespace morvi::bench {
namespace {

using topology::freeform_detail::Engine;
using topology::freeform_detail::FreeformPasses;
using topology::freeform_detail::PairIntersection;

void BM_FreeformFacePairs(benchmark::State& state) {
    const std::vector<topology::SolidUnionOperand> operands =
        freeformPrismPair(static_cast<std::size_t>(state.range(0)));
    const geometry::ParallelHardwareThreadsScope hardware(static_cast<std::uint64_t>(state.range(1)));
    const topology::GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    const FreeformPasses& passes = topology::freeform_detail::builtInFreeformPasses();
    double pairs = 0.0;
    double share = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine engine(topology::SolidBooleanOperation::unite, {}, {}, {}, 77);
        engine.prepare(operands);
        for (const FreeformPasses::Pass* pass :
             {&passes.prepareEntryContacts, &passes.prepareCoplanarOpposedFaces, &passes.preparePlanarContacts,
              &passes.prepareRoundContacts, &passes.prepareSplineContacts, &passes.prepareEdgeContacts})
            (*pass)(engine);
        const double before = static_cast<double>(engine.workUsed.load());
        std::size_t handed = 0;
        state.ResumeTiming();
        engine.run([&handed](PairIntersection&) { ++handed; });
        state.PauseTiming();
        pairs = static_cast<double>(handed);
        share = (static_cast<double>(engine.workUsed.load()) - before) / static_cast<double>(engine.workLimit);
        state.ResumeTiming();
    }
    state.counters["pairs"] = pairs;
    state.counters["budget_share"] = share;
}

BENCHMARK(BM_FreeformFacePairs)->ArgsProduct({{68, 132}, {1, 2, 4, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace morvi::bench
