// Constrained triangulation of loops with holes, 10^3 to 10^6 points: time,
// peak memory and growth, side by side with CGAL's constrained Delaunay
// triangulation (with its inside faces marked) on the same loops.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/display/bench_loops.h"
#include "bench/display/memory_counter.h"
#include "display/triangulation/constrained_triangulation.h"

#if MORVI_BENCH_WITH_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include "tests/display/cgal_nesting_depth.h"
#endif

namespace morvi::bench {
namespace {

std::size_t pointsIn(const std::vector<std::vector<display::Point2>>& loops) {
    std::size_t count = 0;
    for (const auto& loop : loops) count += loop.size();
    return count;
}

void constrainedTriangulation(benchmark::State& state) {
    const auto loops = benchLoopsWithHoles(static_cast<std::size_t>(state.range(0)));
    std::size_t interior = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        resetPeakAllocation();
        const display::ConstrainedTriangulation triangulation(loops);
        interior = triangulation.interiorTriangles().size();
        peak = peakAllocationSinceReset();
        benchmark::DoNotOptimize(interior);
    }
    state.SetComplexityN(static_cast<std::int64_t>(pointsIn(loops)));
    state.counters["interior"] = static_cast<double>(interior);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(constrainedTriangulation)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

#if MORVI_BENCH_WITH_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using FaceBase =
    CGAL::Constrained_triangulation_face_base_2<Kernel, CGAL::Triangulation_face_base_with_info_2<int, Kernel>>;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<std::size_t, Kernel>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

// Inside faces by their nesting depth, as the interior flags of ours are
// computed.
std::size_t markCgalInterior(Cdt& cdt) {
    display::testing::markCgalNestingDepth(cdt);
    std::size_t interior = 0;
    for (auto face = cdt.finite_faces_begin(); face != cdt.finite_faces_end(); ++face) interior += face->info() % 2;
    return interior;
}

void cgalConstrainedTriangulation(benchmark::State& state) {
    const auto loops = benchLoopsWithHoles(static_cast<std::size_t>(state.range(0)));
    // All points at once (CGAL sorts them along a space-filling curve), then
    // the loop edges by vertex handle: its fastest route for such input.
    std::vector<std::pair<Kernel::Point_2, std::size_t>> points;
    for (const auto& loop : loops) {
        for (const display::Point2& p : loop) points.push_back({{p.x, p.y}, points.size()});
    }
    std::size_t interior = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        resetPeakAllocation();
        Cdt cdt;
        cdt.insert(points.begin(), points.end());
        std::vector<Cdt::Vertex_handle> handles(points.size());
        for (auto vertex = cdt.finite_vertices_begin(); vertex != cdt.finite_vertices_end(); ++vertex) {
            handles[vertex->info()] = vertex;
        }
        std::size_t base = 0;
        for (const auto& loop : loops) {
            for (std::size_t k = 0; k < loop.size(); ++k) {
                cdt.insert_constraint(handles[base + k], handles[base + (k + 1) % loop.size()]);
            }
            base += loop.size();
        }
        interior = markCgalInterior(cdt);
        peak = peakAllocationSinceReset();
        benchmark::DoNotOptimize(interior);
    }
    state.SetComplexityN(static_cast<std::int64_t>(pointsIn(loops)));
    state.counters["interior"] = static_cast<double>(interior);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(cgalConstrainedTriangulation)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
#endif

}  // namespace
}  // namespace morvi::bench
