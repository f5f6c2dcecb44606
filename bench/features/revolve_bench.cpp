// The kernel's revolves through document::revolveSketchProfile with every
// evaluator switch on: a stepped bushing goes the rectilinear way (one band
// solid per step, united by the Boolean), the spline cap the analytic way (a
// surface of revolution on the spline). The bushing's pieces also go straight
// to the kernel builder's analytic construction. The argument is the
// bushing's band count, four lines each: the union's fixed work budget takes
// 20 bands (80 lines), not 32 (128 lines), which only the analytic
// construction builds; the 32-band run reports the union's refusal as its
// error. Each includes the validation of what it builds; the
// profile is found once, outside the timing. "faces" counts the result's
// faces.

#include <benchmark/benchmark.h>

#include <exception>
#include <numbers>

#include "bench/features/bench_profiles.h"
#include "document/features/extrusion_parameters.h"
#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/revolve_pieces.h"
#include "document/solids/revolve_profile.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "topology/brep/brep.h"
#include "topology/features/revolve/revolve_profile_checks.h"
#include "topology/features/revolve/revolved_body.h"

namespace morvi::bench {
namespace {

document::ExtrusionParameters fullTurnOf(const document::SketchFeature& sketch, const std::string& reference) {
    document::ExtrusionParameters parameters;
    parameters.profile = {sketch.header.id, sketch.identifiers};
    parameters.profileKey = reference;
    parameters.revolve = document::RevolvePayload{};
    return parameters;
}

const document::ProfileRegion* onlyRegion(benchmark::State& state, const document::SketchProfileResult& profile) {
    if (profile.regions.size() == 1) return &profile.regions.front();
    state.SkipWithError("the benchmark profile has no single region");
    return nullptr;
}

void revolveSketch(benchmark::State& state, const document::SketchFeature& sketch) {
    const document::SketchProfileResult profile = document::sketchProfile(sketch, {});
    const document::ProfileRegion* region = onlyRegion(state, profile);
    if (region == nullptr) return;
    const document::ExtrusionParameters parameters = fullTurnOf(sketch, region->reference);
    double faces = 0.0;
    for (auto _ : state) {
        try {
            const auto brep =
                document::revolveSketchProfile(sketch, parameters, {}, 41, document::allRevolveSwitches());
            faces = static_cast<double>(brep->storage.faces.size());
            benchmark::DoNotOptimize(brep);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
            break;
        }
    }
    state.counters["faces"] = faces;
}

document::SketchFeature bushingSketch(benchmark::State& state) {
    return document::testing::planarSketch(
        document::testing::polygonCurves(1, steppedBushingCorners(static_cast<std::size_t>(state.range(0)))));
}

void BM_Kernel_RevolveSteppedBushing(benchmark::State& state) { revolveSketch(state, bushingSketch(state)); }

void BM_Kernel_RevolveSplineCap20(benchmark::State& state) {
    const std::vector<geometry::ParameterPoint2> controls = splineCapControls(20);
    revolveSketch(state, document::testing::planarSketch(
                             {document::testing::lineCurve(1, 0, 2, 0, 0),
                              document::testing::lineCurve(2, 0, 0, kSplineCapLength, 0),
                              document::testing::lineCurve(3, kSplineCapLength, 0, kSplineCapLength, 2),
                              document::testing::splineCurve(4, controls)}));
}

// The bushing's pieces as exact faces, without the bands and their union.
void BM_Kernel_RevolveSteppedBushingAnalytic(benchmark::State& state) {
    const document::SketchFeature sketch = bushingSketch(state);
    const document::SketchProfileResult profile = document::sketchProfile(sketch, {});
    const document::ProfileRegion* region = onlyRegion(state, profile);
    if (region == nullptr) return;
    topology::RevolvedBodyRequest request;
    request.sketchFrame = sketch.frame;
    request.pieces = document::revolvePieces(sketch, region->outer.members, true);
    request.side = topology::revolveAxisReach(request.pieces, request.axis).side(request.tolerance.linear);
    request.winding = topology::revolveWinding(request.pieces, request.axis, request.side, true);
    request.turn = 2 * std::numbers::pi;
    request.fullTurn = true;
    request.idNamespace = 41;
    request.switches = {true, true, true, true, true, true};
    double faces = 0.0;
    for (auto _ : state) {
        const auto brep = topology::buildRevolvedBody(request);
        faces = static_cast<double>(brep->storage.faces.size());
        benchmark::DoNotOptimize(brep);
    }
    state.counters["faces"] = faces;
}

BENCHMARK(BM_Kernel_RevolveSteppedBushing)->Arg(20)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_RevolveSteppedBushingAnalytic)->Arg(20)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Kernel_RevolveSplineCap20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench
