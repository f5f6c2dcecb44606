// The render scene: construction (references and hierarchies) in triangles
// per second, nearest-hit rays through the scene against Embree's
// rtcIntersect1 on the same triangles (BM_ReferenceRays in
// display_bvh_bench.cpp uses the same triangles and rays), and the section
// inside-test grid's entries per triangle on tube bundles.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "tests/display/support/bvh_ray_fixtures.h"
#include "tests/viewport/support/render_mesh_fixtures.h"
#include "viewport/render_scene.h"
#include "viewport/scene_ray.h"
#include "viewport/section_caps.h"

namespace {

using morvi::viewport::RenderDocumentMesh;
using morvi::viewport::RenderScene;
using morvi::viewport::Vec3;

// Ten bodies over the random triangles the hierarchy benchmarks use.
std::vector<RenderDocumentMesh> benchMeshes(std::size_t count) {
    const auto triangles = morvi::display::test::randomTestTriangles(count, 77, 20.0 / std::cbrt(double(count)));
    std::vector<RenderDocumentMesh> meshes(10);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto& t = triangles[i];
        meshes[i % 10].triangles.push_back(morvi::viewport::test::flatTriangle(
            {t.v[0][0], t.v[0][1], t.v[0][2]}, {t.v[1][0], t.v[1][1], t.v[1][2]}, {t.v[2][0], t.v[2][1], t.v[2][2]},
            i + 1));
    }
    for (auto& mesh : meshes) morvi::viewport::test::closeMeshBounds(mesh);
    return meshes;
}

void BM_SceneConstruction(benchmark::State& state) {
    const auto meshes = benchMeshes(std::size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<RenderDocumentMesh> copy = meshes;
        state.ResumeTiming();
        const RenderScene scene({}, morvi::viewport::defaultSpotlights(), {true, 1.5, 1.0}, std::move(copy),
                                std::function<bool()>{}, nullptr, nullptr);
        benchmark::DoNotOptimize(scene.documentBvh->nodes.size());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneConstruction)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

// Rebuilt without the per-body split so triangle order matches the
// reference's: one mesh, triangle i is Embree's primitive i.
void BM_SceneRays(benchmark::State& state) {
    const std::size_t count = 100000;
    const auto triangles = morvi::display::test::randomTestTriangles(count, 77, 20.0 / std::cbrt(double(count)));
    RenderDocumentMesh mesh;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto& t = triangles[i];
        mesh.triangles.push_back(morvi::viewport::test::flatTriangle(
            {t.v[0][0], t.v[0][1], t.v[0][2]}, {t.v[1][0], t.v[1][1], t.v[1][2]}, {t.v[2][0], t.v[2][1], t.v[2][2]},
            i + 1));
    }
    morvi::viewport::test::closeMeshBounds(mesh);
    const RenderScene scene({}, {}, {false, 0, 0}, {mesh}, std::function<bool()>{}, nullptr, nullptr);
    const auto testRays = morvi::display::test::randomTestRays(10000, triangles, 78);
    std::vector<morvi::viewport::SceneRay> rays;
    for (const auto& r : testRays) {
        morvi::viewport::SceneRay ray;
        ray.origin = {r.origin[0], r.origin[1], r.origin[2]};
        ray.direction = {r.direction[0], r.direction[1], r.direction[2]};
        rays.push_back(ray);
    }
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& ray : rays) {
            morvi::viewport::RayHit hit;
            hits += scene.intersectRay(ray, std::numeric_limits<double>::infinity(), hit) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(rays.size()));
}
BENCHMARK(BM_SceneRays)->Unit(benchmark::kMillisecond);

// Entries per triangle of the inside-test grid over a bundle of leaning
// tubes (long walls across many cells) and of short upright tubes; the
// leaning bundle stays bounded because its grid is declined.
void sectionGridOn(benchmark::State& state, bool leaning) {
    const int tubes = int(state.range(0));
    RenderDocumentMesh bundle;
    if (leaning) {
        bundle = morvi::viewport::test::leaningTubeBundle(tubes, 250);
    } else {
        for (int i = 0; i < tubes; ++i) {
            RenderDocumentMesh tube = morvi::viewport::test::tubeMesh(0.4, 0.2, -0.2, 0.2, 24, 1);
            for (auto& t : tube.triangles) {
                for (Vec3& p : t.positions) p = {p.x + (i % 32), p.y + (i / 32), p.z};
                bundle.triangles.push_back(t);
            }
        }
        morvi::viewport::test::closeMeshBounds(bundle);
    }
    const Vec3 direction = morvi::viewport::normalized(Vec3{0, 0, 1} + Vec3{0, 1, 0} * 0.1732050807568877 +
                                                       Vec3{-1, 0, 0} * 0.0977197537924274);
    std::uint64_t entries = 0;
    for (auto _ : state) {
        morvi::viewport::SectionCapInsideTest test(bundle, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, direction, 1e-6, {});
        benchmark::DoNotOptimize(test.inside(0.0, -0.3));
        entries = test.gridEntries();
    }
    state.counters["triangles"] = double(bundle.triangles.size());
    state.counters["grid_entries"] = double(entries);
    state.counters["entries_per_triangle"] = double(entries) / double(bundle.triangles.size());
    state.counters["grid_bytes_per_triangle"] = 4.0 * double(entries) / double(bundle.triangles.size());
}

void BM_SectionGridLeaningTubes(benchmark::State& state) { sectionGridOn(state, true); }
void BM_SectionGridUprightTubes(benchmark::State& state) { sectionGridOn(state, false); }
BENCHMARK(BM_SectionGridLeaningTubes)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionGridUprightTubes)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
