// Spline edge sampling at equal tolerances, side by side with Open CASCADE's
// tangential deflection sampler on the same curves.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display/tessellation/spline_curve_sampling.h"
#include "display/tessellation/tessellation_settings.h"
#include "geometry/curves/bspline_curve.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include <GCPnts_TangentialDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace morvi::bench {
namespace {

constexpr double kChord = 0.01;
constexpr double kAngle = 0.2;

// A cubic with n poles along a wandering path, uniform interior knots.
struct BenchCurve {
    std::vector<geometry::Point3> poles;
    std::vector<double> knots;
    std::vector<std::uint32_t> multiplicities;
};

BenchCurve benchCurve(std::size_t poleCount) {
    std::mt19937_64 random(poleCount);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    BenchCurve curve;
    double x = 0.0, y = 0.0, z = 0.0;
    for (std::size_t i = 0; i < poleCount; ++i) {
        x += 1.0 + 0.5 * step(random);
        y += step(random);
        z += 0.5 * step(random);
        curve.poles.push_back({x, y, z});
    }
    const std::size_t spans = poleCount - 3;
    for (std::size_t i = 0; i <= spans; ++i) {
        curve.knots.push_back(static_cast<double>(i));
        curve.multiplicities.push_back(i == 0 || i == spans ? 4 : 1);
    }
    return curve;
}

void sampleSplineEdge(benchmark::State& state) {
    const BenchCurve data = benchCurve(static_cast<std::size_t>(state.range(0)));
    const geometry::BSplineCurve curve({1, 1}, 3, data.poles, data.knots, data.multiplicities, false, false);
    std::size_t samples = 0;
    for (auto _ : state) {
        samples = display::sampleSplineCurve(curve, {kChord, kAngle}).size();
        benchmark::DoNotOptimize(samples);
    }
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(sampleSplineEdge)->Arg(8)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

#ifdef MORVI_BENCH_WITH_OCCT
void referenceTangentialDeflection(benchmark::State& state) {
    const BenchCurve data = benchCurve(static_cast<std::size_t>(state.range(0)));
    TColgp_Array1OfPnt poles(1, static_cast<int>(data.poles.size()));
    for (std::size_t i = 0; i < data.poles.size(); ++i) {
        poles.SetValue(static_cast<int>(i) + 1, gp_Pnt(data.poles[i].x(), data.poles[i].y(), data.poles[i].z()));
    }
    TColStd_Array1OfReal knots(1, static_cast<int>(data.knots.size()));
    TColStd_Array1OfInteger multiplicities(1, static_cast<int>(data.knots.size()));
    for (std::size_t i = 0; i < data.knots.size(); ++i) {
        knots.SetValue(static_cast<int>(i) + 1, data.knots[i]);
        multiplicities.SetValue(static_cast<int>(i) + 1, static_cast<int>(data.multiplicities[i]));
    }
    const Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, multiplicities, 3);
    const GeomAdaptor_Curve adaptor(curve);
    int samples = 0;
    for (auto _ : state) {
        const GCPnts_TangentialDeflection sampler(adaptor, kAngle, kChord);
        samples = sampler.NbPoints();
        benchmark::DoNotOptimize(samples);
    }
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(referenceTangentialDeflection)->Arg(8)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace morvi::bench
