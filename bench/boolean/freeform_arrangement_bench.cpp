// The freeform engine's face arrangement (Engine::arrange: the fragments of
// every face, their parallel arrangement and the ordered replay into new
// faces) on a turned n-gon prism pair of 68 and 132 faces in all, with 1, 2,
// 4 and 8 hardware threads in force. Preparation, contact stages, face pairs
// and noding run outside the timing. Counters: faces and regions arranged
// per second.

#include <benchmark/benchmark.h>

#include <memory>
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

// An engine taken through every pass the arrangement follows.
std::unique_ptr<Engine> engineReadyToArrange(const std::vector<topology::SolidUnionOperand>& operands) {
    const FreeformPasses& passes = topology::freeform_detail::builtInFreeformPasses();
    auto engine = std::make_unique<Engine>(topology::SolidBooleanOperation::unite, topology::BrepValidationPolicy{},
                                           topology::SolidUnionLimits{}, std::function<bool()>{}, 77);
    engine->prepare(operands);
    for (const FreeformPasses::Pass* pass :
         {&passes.prepareEntryContacts, &passes.prepareCoplanarOpposedFaces, &passes.preparePlanarContacts,
          &passes.prepareRoundContacts, &passes.prepareSplineContacts, &passes.prepareEdgeContacts, &passes.run,
          &passes.nodeMultipleOperandCuts})
        (*pass)(*engine);
    return engine;
}

void BM_FreeformFaceArrangement(benchmark::State& state) {
    const std::vector<topology::SolidUnionOperand> operands =
        freeformPrismPair(static_cast<std::size_t>(state.range(0)));
    const geometry::ParallelHardwareThreadsScope hardware(static_cast<std::uint64_t>(state.range(1)));
    const topology::GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    double faces = 0.0;
    double regions = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Engine> engine = engineReadyToArrange(operands);
        faces += static_cast<double>(engine->faces.size());
        state.ResumeTiming();
        const Engine::Arrangement arrangement = engine->arrange();
        state.PauseTiming();
        regions += static_cast<double>(arrangement.regions.size());
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["faces_per_second"] = benchmark::Counter(faces, benchmark::Counter::kIsRate);
    state.counters["regions_per_second"] = benchmark::Counter(regions, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FreeformFaceArrangement)
    ->ArgsProduct({{68, 132}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace morvi::bench
