// The kernel's straight extrusion through document::extrudeLoops: segments
// from the sketch entities, the B-rep, and the builder's validation. The
// profile loops are found once, outside the timing. "faces" counts the
// result's faces (0 when it did not build).

#include <benchmark/benchmark.h>

#include "bench/features/bench_profiles.h"
#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/extrude_loops.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "topology/brep/brep.h"

namespace morvi::bench {
namespace {

void extrudeSketch(benchmark::State& state, const document::SketchFeature& sketch) {
    const document::SketchProfileResult profile = document::sketchProfile(sketch, {});
    if (profile.regions.size() != 1) {
        state.SkipWithError("the benchmark profile has no single region");
        return;
    }
    const std::vector<document::ExtrusionLoop> loops{{profile.regions[0].outer.members, true}};
    double faces = 0.0;
    for (auto _ : state) {
        const auto brep = document::extrudeLoops(sketch, loops, 0.0, kExtrusionDepth, {}, 41, false, false);
        faces = static_cast<double>(brep->storage.faces.size());
        benchmark::DoNotOptimize(brep);
    }
    state.counters["faces"] = faces;
}

void BM_Kernel_Extrude512Gon(benchmark::State& state) {
    extrudeSketch(state,
                  document::testing::planarSketch(document::testing::polygonCurves(1, regularPolygonPoints(512))));
}

void BM_Kernel_ExtrudeClosedSpline200(benchmark::State& state) {
    extrudeSketch(state, document::testing::planarSketch({document::testing::splineCurve(1, wavyRingControls(200))}));
}

BENCHMARK(BM_Kernel_Extrude512Gon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_ExtrudeClosedSpline200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench
