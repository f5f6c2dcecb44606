// The freeform engine's preparation and edge-contact stage on two prisms of
// 32, 128 and 256 faces in all: "turned" (an n-gon prism and the same prism
// turned by pi/n and raised by half its height, so that the operands cross)
// and "stacked" (the same prism twice, one on the other, so that every top
// edge of one lies on a bottom edge of the other). Counters: microseconds of
// preparation per face of the merged body, and the share of the default
// work budget each stage charged.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/boolean/freeform_inputs.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "topology/boolean/freeform/freeform_engine.h"

namespace morvi::bench {
namespace {

using topology::freeform_detail::Engine;

void BM_FreeformPreparation(benchmark::State& state) {
    const std::size_t faces = static_cast<std::size_t>(state.range(0));
    const bool stacked = state.range(1) != 0;
    const std::vector<topology::SolidUnionOperand> operands = freeformPrismPair(faces, stacked);
    const topology::GeometryRevisionScope revision(geometry::kNewestGeometryRevision);
    double prepareSeconds = 0.0;
    double prepareShare = 0.0;
    double contactShare = 0.0;
    double links = 0.0;
    for (auto _ : state) {
        Engine engine(topology::SolidBooleanOperation::unite, {}, {}, {}, 77);
        const auto start = std::chrono::steady_clock::now();
        engine.prepare(operands);
        prepareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double afterPrepare = static_cast<double>(engine.workUsed.load());
        engine.prepareEdgeContacts();
        const double limit = static_cast<double>(engine.workLimit);
        prepareShare = afterPrepare / limit;
        contactShare = (static_cast<double>(engine.workUsed.load()) - afterPrepare) / limit;
        links = static_cast<double>(engine.sharedEdgeLinks.size());
        benchmark::DoNotOptimize(engine.faces.data());
    }
    state.counters["prepare_us_per_face"] =
        prepareSeconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(faces);
    state.counters["prepare_budget_share"] = prepareShare;
    state.counters["edge_contact_budget_share"] = contactShare;
    state.counters["links"] = links;
}

BENCHMARK(BM_FreeformPreparation)->ArgsProduct({{32, 128, 256}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench
