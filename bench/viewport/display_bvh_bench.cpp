// The display triangle hierarchy: build time against Open CASCADE's binned
// SAH builder (16 bins, leaves of 4) on the same triangles, on 1 and 8
// threads, and nearest-hit rays against Embree's rtcIntersect1 on one scene.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "tests/display/support/bvh_ray_fixtures.h"

#if MORVI_BENCH_WITH_OCCT
#include <BVH_BinnedBuilder.hxx>
#include <BVH_Tree.hxx>
#include <BVH_Triangulation.hxx>
#endif

#if MORVI_BENCH_WITH_EMBREE
#include "tests/display/support/reference_ray_scene.h"
#endif

namespace {

using morvi::display::DisplayBvhBox;
using morvi::display::DisplayTriangleBvh;
using morvi::display::test::TestTriangle;

const std::vector<TestTriangle>& benchTriangles(std::size_t count) {
    static std::vector<std::vector<TestTriangle>> cache(8);
    std::size_t slot = 0;
    for (std::size_t n = count; n > 1000; n /= 10) {
        ++slot;
    }
    if (cache[slot].size() != count) {
        // Triangle size shrinks with the count, as a finer tessellation does.
        cache[slot] = morvi::display::test::randomTestTriangles(count, 77, 20.0 / std::cbrt(double(count)));
    }
    return cache[slot];
}

std::vector<DisplayBvhBox> boxesOf(const std::vector<TestTriangle>& triangles) {
    std::vector<DisplayBvhBox> boxes;
    boxes.reserve(triangles.size());
    for (const TestTriangle& triangle : triangles) {
        boxes.push_back(morvi::display::test::triangleBox(triangle));
    }
    return boxes;
}

void BM_DisplayBvhBuild(benchmark::State& state) {
    const auto boxes = boxesOf(benchTriangles(std::size_t(state.range(0))));
    const auto threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        DisplayTriangleBvh tree = DisplayTriangleBvh::buildOnThreads(boxes, {}, threads);
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DisplayBvhBuild)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {1}})
    ->Args({1000000, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oNLogN);

void BM_DisplayBvhRays(benchmark::State& state) {
    const auto& triangles = benchTriangles(100000);
    const DisplayTriangleBvh tree = DisplayTriangleBvh::build(boxesOf(triangles), {});
    const auto rays = morvi::display::test::randomTestRays(10000, triangles, 78);
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& ray : rays) {
            hits += morvi::display::test::orderedStackTestWalk(tree, triangles, ray).t < 1e300 ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(rays.size()));
}
BENCHMARK(BM_DisplayBvhRays)->Unit(benchmark::kMillisecond);

#if MORVI_BENCH_WITH_OCCT
void BM_ReferenceBinnedBuild(benchmark::State& state) {
    const auto& triangles = benchTriangles(std::size_t(state.range(0)));
    opencascade::handle<BVH_Triangulation<Standard_Real, 3>> set = new BVH_Triangulation<Standard_Real, 3>();
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        for (const auto& vertex : triangles[i].v) {
            set->Vertices.push_back(BVH_Vec3d(vertex[0], vertex[1], vertex[2]));
        }
        const int first = static_cast<int>(3 * i);
        set->Elements.push_back(BVH_Vec4i(first, first + 1, first + 2, 0));
    }
    const BVH_BinnedBuilder<Standard_Real, 3, 16> builder(4, 60);
    for (auto _ : state) {
        BVH_Tree<Standard_Real, 3> tree;
        builder.Build(set.get(), &tree, set->Box());
        benchmark::DoNotOptimize(tree.Length());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReferenceBinnedBuild)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oNLogN);
#endif

#if MORVI_BENCH_WITH_EMBREE
void BM_ReferenceRays(benchmark::State& state) {
    const auto& triangles = benchTriangles(100000);
    const auto rays = morvi::display::test::randomTestRays(10000, triangles, 78);
    const morvi::display::test::ReferenceRayScene reference(triangles);
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& ray : rays) {
            hits += reference.nearest(ray).triangle != UINT32_MAX ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(rays.size()));
}
BENCHMARK(BM_ReferenceRays)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
