#include <benchmark/benchmark.h>

#include <memory>
#include <variant>

#include "bench/geometry/bench_nets.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"

namespace morvi::bench {
namespace {

using geometry::BSplineSurface;
using geometry::RationalBSplineSurface;
using Surface = std::variant<BSplineSurface, RationalBSplineSurface>;

Surface buildSurface(const NetShape& shape) {
    const BenchNet net = makeNet(shape);
    geometry::ControlNet points(net.controls);
    for (std::size_t i = 0; i < net.controls; ++i)
        for (std::size_t j = 0; j < net.controls; ++j) points[i].emplace_back(net.x[i][j], net.y[i][j], net.z[i][j]);
    const geometry::SurfaceId id(1, 1);
    if (!shape.rational) {
        return BSplineSurface(id, net.degree, net.degree, points, net.knotValues, net.multiplicities, net.knotValues,
                              net.multiplicities, false, false, false, false);
    }
    return RationalBSplineSurface(id, net.degree, net.degree, points, net.knotValues, net.multiplicities,
                                  net.knotValues, net.multiplicities, net.w, false, false, false, false);
}

void pointAndFirstDerivatives(benchmark::State& state) {
    const NetShape shape = benchShapes[state.range(0)];
    const Surface surface = buildSurface(shape);
    const std::vector<ParameterSample> samples = evaluationParameters(1024);
    for (auto _ : state) {
        for (const ParameterSample& s : samples) {
            const geometry::SurfaceDerivatives d =
                std::visit([&](const auto& kind) { return kind.derivatives(s.u, s.v); }, surface);
            benchmark::DoNotOptimize(d.derivativeU.x());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    state.SetLabel(std::string(shape.rational ? "rational " : "") + "degree " + std::to_string(shape.degree));
}

void pointInversion(benchmark::State& state) {
    const NetShape shape = benchShapes[state.range(0)];
    const Surface surface = buildSurface(shape);
    const std::vector<ParameterSample> samples = evaluationParameters(64);
    const auto offsets = queryOffsets(samples.size());
    std::vector<geometry::Point3> queries;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const geometry::Point3 p =
            std::visit([&](const auto& kind) { return kind.derivatives(samples[k].u, samples[k].v).point; }, surface);
        queries.push_back(p + geometry::Vector3(offsets[k][0], offsets[k][1], offsets[k][2]));
    }
    for (auto _ : state) {
        for (const geometry::Point3& q : queries) {
            const geometry::SurfaceProjection p =
                std::visit([&](const auto& kind) { return kind.project(q); }, surface);
            benchmark::DoNotOptimize(p.distance);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
    state.SetLabel(std::string(shape.rational ? "rational " : "") + "degree " + std::to_string(shape.degree));
}

BENCHMARK(pointAndFirstDerivatives)->DenseRange(0, 3);
BENCHMARK(pointInversion)->DenseRange(0, 3);

}  // namespace
}  // namespace morvi::bench
