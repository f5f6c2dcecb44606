// Cost of resolving one face's trims in a body with many p-curves: every
// p-curve record of the body is charged once per face, whether the body's
// p-curves are indexed once or scanned per face.

#include <benchmark/benchmark.h>

#include <memory>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/trims/face_trim_resolution.h"

namespace morvi::bench {
namespace {

using namespace morvi::topology;

struct LargeBody {
    std::shared_ptr<const Brep> brep;
    FaceId face;
};

// One planar square face plus `extra` p-curves of other edges on another
// surface.
LargeBody largeBody(std::int64_t extra) {
    BrepStorage s;
    const std::uint64_t ns = 5;
    std::uint64_t next = 0;
    const SurfaceId plane(ns, ++next);
    s.surfaces.push_back(geometry::PlanarSurface(plane, geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                                 geometry::Direction3(1, 0, 0)));
    const geometry::Point3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<VertexId> vertices;
    for (const auto& c : corners) {
        vertices.emplace_back(ns, ++next);
        s.vertices.push_back({vertices.back(), c, std::nullopt});
    }
    std::vector<EdgeUseId> uses;
    for (int i = 0; i < 4; ++i) {
        const CurveId curve(ns, ++next);
        const geometry::Point3 a = corners[i], b = corners[(i + 1) % 4];
        s.curves.push_back(geometry::StraightLineCurve(curve, a, geometry::Direction3(b - a), {0.0, 1.0}));
        const EdgeId edge(ns, ++next);
        s.edges.push_back({edge, curve, vertices[i], vertices[(i + 1) % 4], true, std::nullopt});
        uses.emplace_back(ns, ++next);
        s.edgeUses.push_back({uses.back(), edge, true, std::nullopt});
    }
    const LoopId loop(ns, ++next);
    s.loops.push_back({loop, uses, std::nullopt});
    const FaceBoundId bound(ns, ++next);
    s.faceBounds.push_back({bound, loop, FaceBoundRole::outer, true, std::nullopt});
    const FaceId face(ns, ++next);
    s.faces.push_back({face, plane, {bound}, true, std::nullopt});
    const SurfaceId elsewhere(ns, ++next);
    const geometry::ParameterLine line(geometry::ParameterPoint2(0, 0), {1, 0}, {0.0, 1.0});
    for (std::int64_t i = 0; i < extra; ++i)
        s.pCurves.push_back({PCurveId(ns, ++next), EdgeId(ns, ++next), elsewhere, 0, line, std::nullopt});
    return {makeBrep(std::move(s)), face};
}

void resolveFaceScanning(benchmark::State& state) {
    const LargeBody body = largeBody(state.range(0));
    bool ready = false;
    for (auto _ : state) {
        const NativeFaceTrims trims =
            resolveNativeFaceTrims(*body.brep, body.face, 20000, {}, 1u << 30, 7.8125e-8, 0.0, 0.0);
        ready = trims.ready();
        benchmark::DoNotOptimize(ready);
    }
    state.counters["ready"] = ready;
    // The usual work budget of 200000 charges does not cover the scan.
    state.counters["ready_at_usual_budget"] =
        resolveNativeFaceTrims(*body.brep, body.face, 20000, {}, 200000, 7.8125e-8, 0.0, 0.0).ready();
}
BENCHMARK(resolveFaceScanning)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

void resolveFaceIndexed(benchmark::State& state) {
    const LargeBody body = largeBody(state.range(0));
    const NativePCurveIndex index(*body.brep);
    bool ready = false;
    for (auto _ : state) {
        const NativeFaceTrims trims =
            resolveNativeFaceTrims(*body.brep, body.face, 20000, {}, 1u << 30, 7.8125e-8, 0.0, 0.0, &index);
        ready = trims.ready();
        benchmark::DoNotOptimize(ready);
    }
    state.counters["ready"] = ready;
}
BENCHMARK(resolveFaceIndexed)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench
