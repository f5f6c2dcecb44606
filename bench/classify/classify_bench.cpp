// Points classified per second against solids prepared once, at the newest
// geometry revision (closed-form crossings for elementary and toroidal faces,
// certified crossings for the spline face) and at revision 1 (certified
// crossings for every face).

#include <benchmark/benchmark.h>

#include "bench/classify/bench_solids.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "topology/classification/solid_classification.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::bench {
namespace {

void classifyPoints(benchmark::State& state, SolidKind kind, std::uint32_t revision) {
    topology::GeometryRevisionScope scope(revision);
    const BenchSolid solid = makeBenchSolid(kind);
    const std::vector<geometry::Point3> points = benchPoints(solid, 256);
    const topology::PreparedNativeSolid prepared(solid.brep, solid.body, {}, {}, {}, true, true);
    if (!prepared.failureCode().empty()) {
        state.SkipWithError(prepared.failureMessage().c_str());
        return;
    }
    std::size_t next = 0;
    std::int64_t wrong = 0;
    for (auto _ : state) {
        const geometry::Point3& p = points[next];
        const auto answer = prepared.classify(p, {});
        benchmark::DoNotOptimize(answer.location);
        const bool inside = solid.clearance(p.x(), p.y(), p.z()) > 0;
        if (answer.location != (inside ? topology::SolidPointLocation::inside : topology::SolidPointLocation::outside))
            ++wrong;
        next = (next + 1) % points.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["wrong"] = static_cast<double>(wrong);
}

void preparation(benchmark::State& state, SolidKind kind) {
    topology::GeometryRevisionScope scope(geometry::kNewestGeometryRevision);
    const BenchSolid solid = makeBenchSolid(kind);
    for (auto _ : state) {
        const topology::PreparedNativeSolid prepared(solid.brep, solid.body, {}, {}, {}, true, true);
        benchmark::DoNotOptimize(prepared.failureCode().size());
    }
}

#define MORVI_CLASSIFY_BENCH(kind)                                                                        \
    BENCHMARK_CAPTURE(classifyPoints, kind##_newest, SolidKind::kind, geometry::kNewestGeometryRevision); \
    BENCHMARK_CAPTURE(classifyPoints, kind##_rev1, SolidKind::kind, 1u)->Iterations(64);                  \
    BENCHMARK_CAPTURE(preparation, kind, SolidKind::kind)

MORVI_CLASSIFY_BENCH(box);
MORVI_CLASSIFY_BENCH(cylinder);
MORVI_CLASSIFY_BENCH(sphere);
MORVI_CLASSIFY_BENCH(torus);
MORVI_CLASSIFY_BENCH(cone);
MORVI_CLASSIFY_BENCH(splineLens);

}  // namespace
}  // namespace morvi::bench
