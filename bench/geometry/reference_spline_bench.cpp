// The same nets and points through Open CASCADE, the reference for timing and
// for the success rate of point inversion. Compiled only when it is installed.
#if defined(MORVI_BENCH_WITH_OCCT)

#include <benchmark/benchmark.h>

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <variant>

#include "bench/geometry/bench_nets.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"

namespace morvi::bench {
namespace {

Handle(Geom_BSplineSurface) buildReference(const NetShape& shape) {
    const BenchNet net = makeNet(shape);
    const int n = static_cast<int>(net.controls);
    TColgp_Array2OfPnt poles(1, n, 1, n);
    TColStd_Array2OfReal weights(1, n, 1, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            poles.SetValue(i + 1, j + 1, gp_Pnt(net.x[i][j], net.y[i][j], net.z[i][j]));
            weights.SetValue(i + 1, j + 1, net.w[i][j]);
        }
    }
    const int k = static_cast<int>(net.knotValues.size());
    TColStd_Array1OfReal knots(1, k);
    TColStd_Array1OfInteger multiplicities(1, k);
    for (int i = 0; i < k; ++i) {
        knots.SetValue(i + 1, net.knotValues[i]);
        multiplicities.SetValue(i + 1, static_cast<int>(net.multiplicities[i]));
    }
    const int degree = static_cast<int>(net.degree);
    if (!shape.rational)
        return new Geom_BSplineSurface(poles, knots, knots, multiplicities, multiplicities, degree, degree);
    return new Geom_BSplineSurface(poles, weights, knots, knots, multiplicities, multiplicities, degree, degree);
}

std::variant<geometry::BSplineSurface, geometry::RationalBSplineSurface> buildOurs(const NetShape& shape) {
    const BenchNet net = makeNet(shape);
    geometry::ControlNet points(net.controls);
    for (std::size_t i = 0; i < net.controls; ++i)
        for (std::size_t j = 0; j < net.controls; ++j) points[i].emplace_back(net.x[i][j], net.y[i][j], net.z[i][j]);
    const geometry::SurfaceId id(1, 1);
    if (!shape.rational) {
        return geometry::BSplineSurface(id, net.degree, net.degree, points, net.knotValues, net.multiplicities,
                                        net.knotValues, net.multiplicities, false, false, false, false);
    }
    return geometry::RationalBSplineSurface(id, net.degree, net.degree, points, net.knotValues, net.multiplicities,
                                            net.knotValues, net.multiplicities, net.w, false, false, false, false);
}

std::vector<gp_Pnt> referenceQueries(const Handle(Geom_BSplineSurface) & surface, std::size_t count) {
    const std::vector<ParameterSample> samples = evaluationParameters(count);
    const auto offsets = queryOffsets(count);
    std::vector<gp_Pnt> queries;
    for (std::size_t k = 0; k < count; ++k) {
        const gp_Pnt p = surface->Value(samples[k].u, samples[k].v);
        queries.emplace_back(p.X() + offsets[k][0], p.Y() + offsets[k][1], p.Z() + offsets[k][2]);
    }
    return queries;
}

void referencePointAndFirstDerivatives(benchmark::State& state) {
    const NetShape shape = benchShapes[state.range(0)];
    const Handle(Geom_BSplineSurface) surface = buildReference(shape);
    const std::vector<ParameterSample> samples = evaluationParameters(1024);
    gp_Pnt p;
    gp_Vec du;
    gp_Vec dv;
    for (auto _ : state) {
        for (const ParameterSample& s : samples) {
            surface->D1(s.u, s.v, p, du, dv);
            benchmark::DoNotOptimize(du.X());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
    state.SetLabel(std::string("reference ") + (shape.rational ? "rational " : "") + "degree " +
                   std::to_string(shape.degree));
}

void referencePointInversion(benchmark::State& state) {
    const NetShape shape = benchShapes[state.range(0)];
    const Handle(Geom_BSplineSurface) surface = buildReference(shape);
    const std::vector<gp_Pnt> queries = referenceQueries(surface, 64);
    GeomAPI_ProjectPointOnSurf projector;
    projector.Init(surface, 0.0, 1.0, 0.0, 1.0);
    for (auto _ : state) {
        for (const gp_Pnt& q : queries) {
            projector.Perform(q);
            benchmark::DoNotOptimize(projector.NbPoints() > 0 ? projector.LowerDistance() : 0.0);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(queries.size()));
    state.SetLabel(std::string("reference ") + (shape.rational ? "rational " : "") + "degree " +
                   std::to_string(shape.degree));
}

// Success of each inversion against the best distance any method found
// (ours, the reference, and a dense 200 x 200 grid refined by ours).
void inversionSuccessRates(benchmark::State& state) {
    const NetShape shape = benchShapes[state.range(0)];
    const Handle(Geom_BSplineSurface) reference = buildReference(shape);
    const auto ours = buildOurs(shape);
    const std::vector<gp_Pnt> queries = referenceQueries(reference, 64);
    GeomAPI_ProjectPointOnSurf projector;
    projector.Init(reference, 0.0, 1.0, 0.0, 1.0);
    double oursSucceeded = 0;
    double referenceSucceeded = 0;
    for (auto _ : state) {
        oursSucceeded = referenceSucceeded = 0;
        for (const gp_Pnt& q : queries) {
            const geometry::Point3 target(q.X(), q.Y(), q.Z());
            const double ourDistance = std::visit([&](const auto& s) { return s.project(target).distance; }, ours);
            projector.Perform(q);
            const double referenceDistance = projector.NbPoints() > 0 ? projector.LowerDistance() : INFINITY;
            double dense = INFINITY;
            double denseU = 0, denseV = 0;
            for (int i = 0; i <= 200; ++i) {
                for (int j = 0; j <= 200; ++j) {
                    const double d = reference->Value(i / 200.0, j / 200.0).Distance(q);
                    if (d < dense) {
                        dense = d;
                        denseU = i / 200.0;
                        denseV = j / 200.0;
                    }
                }
            }
            dense = std::min(
                dense,
                std::visit([&](const auto& s) { return s.refineClosestParameters(target, denseU, denseV).distance; },
                           ours));
            const double best = std::min({ourDistance, referenceDistance, dense});
            if (ourDistance <= best + 1e-7) ++oursSucceeded;
            if (referenceDistance <= best + 1e-7) ++referenceSucceeded;
        }
    }
    state.counters["ours"] = oursSucceeded / static_cast<double>(queries.size());
    state.counters["reference"] = referenceSucceeded / static_cast<double>(queries.size());
    state.SetLabel(std::string(shape.rational ? "rational " : "") + "degree " + std::to_string(shape.degree));
}

BENCHMARK(referencePointAndFirstDerivatives)->DenseRange(0, 3);
BENCHMARK(referencePointInversion)->DenseRange(0, 3);
BENCHMARK(inversionSuccessRates)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif
