// Path reconstruction from a ready cover (the cover itself is built once,
// outside the timed loop), on one thread and on every hardware thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "geometry/intersection/intersection_cover.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "geometry/paths/intersection_paths.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

constexpr double kPi = std::numbers::pi;
const SurfaceId kId(4, 4);

struct BenchPair {
    AnalyticSurface s1;
    SurfaceParameterDomain r1;
    AnalyticSurface s2;
    SurfaceParameterDomain r2;
};

BenchPair pairNumber(int which) {
    const Direction3 x(1, 0, 0);
    const Direction3 y(0, 1, 0);
    const Direction3 z(0, 0, 1);
    const SurfaceParameterDomain fullCylinder{{0, 2 * kPi}, {-2, 2}};
    const SurfaceParameterDomain fullSphere{{0, 2 * kPi}, {-kPi / 2, kPi / 2}};
    if (which == 0) {
        return {CylindricalSurface(kId, AxisPlacement3(Point3(0, 0, 0), z, y), 1, fullCylinder), fullCylinder,
                CylindricalSurface(kId, AxisPlacement3(Point3(0, 0, 0), x, y), 0.6, fullCylinder), fullCylinder};
    }
    return {SphericalSurface(kId, AxisPlacement3(Point3(0, 0, 0), z, x), 1, fullSphere), fullSphere,
            SphericalSurface(kId, AxisPlacement3(Point3(1.2, 0.3, 0.1), z, x), 1, fullSphere), fullSphere};
}

// Arguments: the pair (0 crossed cylinders, 1 two spheres), the tolerance
// exponent, and the worker threads (0 for the platform's count).
void BM_ReconstructIntersectionPaths(benchmark::State& state) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const BenchPair pair = pairNumber(static_cast<int>(state.range(0)));
    const double tolerance = std::pow(10.0, -static_cast<double>(state.range(1)));
    const std::uint64_t threads = state.range(2) == 0 ? std::max(1u, std::thread::hardware_concurrency())
                                                      : static_cast<std::uint64_t>(state.range(2));
    const SurfaceIntersectionCover cover = coverSurfaceIntersection(pair.s1, pair.r1, pair.s2, pair.r2, {}, {});
    if (!cover.complete()) {
        state.SkipWithError(("cover incomplete: " + cover.message).c_str());
        return;
    }
    const ParallelHardwareThreadsScope workers(threads);
    std::size_t segments = 0;
    for (auto _ : state) {
        auto next = std::make_shared<std::uint64_t>(0);
        const IntersectionPaths paths = reconstructIntersectionPaths(pair.s1, pair.s2, cover, tolerance,
                                                                     [next] { return CurveId(7, ++*next); }, {}, {});
        if (paths.code != "intersection_paths_ready") {
            state.SkipWithError(paths.message.c_str());
            return;
        }
        segments = 0;
        for (const OrderedIntersectionPath& path : paths.paths) segments += path.segments.size();
        benchmark::DoNotOptimize(segments);
    }
    state.counters["charts"] = static_cast<double>(cover.charts.size());
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["threads"] = static_cast<double>(threads);
}

BENCHMARK(BM_ReconstructIntersectionPaths)->ArgsProduct({{0, 1}, {3, 6}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::geometry
