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
using Tds = CGAL::Triangulation_data_structure_2<CGAL::Triangulation_vertex_base_2<Kernel>, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

// Nesting depth by a breadth-first walk that steps over constraints, as
// the interior flags of ours are computed.
std::size_t markCgalInterior(Cdt& cdt) {
    for (auto face = cdt.all_faces_begin(); face != cdt.all_faces_end(); ++face) face->info() = -1;
    std::vector<Cdt::Face_handle> frontier{cdt.infinite_face()};
    cdt.infinite_face()->info() = 0;
    std::vector<Cdt::Face_handle> next;
    for (int depth = 0; !frontier.empty(); ++depth) {
        next.clear();
        while (!frontier.empty()) {
            const Cdt::Face_handle face = frontier.back();
            frontier.pop_back();
            for (int i = 0; i < 3; ++i) {
                const Cdt::Face_handle neighbour = face->neighbor(i);
                if (neighbour->info() != -1) continue;
                if (cdt.is_constrained({face, i})) {
                    next.push_back(neighbour);
                } else {
                    neighbour->info() = depth;
                    frontier.push_back(neighbour);
                }
            }
        }
        for (const auto& face : next) {
            if (face->info() != -1) continue;
            face->info() = depth + 1;
            frontier.push_back(face);
        }
    }
    std::size_t interior = 0;
    for (auto face = cdt.finite_faces_begin(); face != cdt.finite_faces_end(); ++face) interior += face->info() % 2;
    return interior;
}

void cgalConstrainedTriangulation(benchmark::State& state) {
    const auto loops = benchLoopsWithHoles(static_cast<std::size_t>(state.range(0)));
    std::vector<std::vector<Kernel::Point_2>> polygons;
    for (const auto& loop : loops) {
        polygons.emplace_back();
        for (const display::Point2& p : loop) polygons.back().emplace_back(p.x, p.y);
    }
    std::size_t interior = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        resetPeakAllocation();
        Cdt cdt;
        for (const auto& polygon : polygons) cdt.insert_constraint(polygon.begin(), polygon.end(), true);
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
