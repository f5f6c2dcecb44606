// The same surface pairs through Open CASCADE's GeomAPI_IntSS: wall time,
// the number of curves, and whether a branch was missed (a sampled
// intersection point farther than 1e-4 from every curve it returns).
// Compiled only when the library is installed.
#if defined(MORVI_BENCH_WITH_OCCT)

#include <benchmark/benchmark.h>

#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax3.hxx>

#include "bench/intersection/cover_pairs.h"
#include "bench/intersection/cover_suite.h"

namespace morvi::bench {
namespace {

gp_Ax3 frameOf(const BenchSurface& s) {
    return gp_Ax3(gp_Pnt(s.origin[0], s.origin[1], s.origin[2]), gp_Dir(s.axis[0], s.axis[1], s.axis[2]),
                  gp_Dir(s.reference[0], s.reference[1], s.reference[2]));
}

Handle(Geom_Surface) untrimmed(const BenchSurface& s) {
    switch (s.shape) {
        case SurfaceShape::plane:
            return new Geom_Plane(frameOf(s));
        case SurfaceShape::cylinder:
            return new Geom_CylindricalSurface(frameOf(s), s.size1);
        case SurfaceShape::cone:
            return new Geom_ConicalSurface(frameOf(s), s.size2, s.size1);
        case SurfaceShape::sphere:
            return new Geom_SphericalSurface(frameOf(s), s.size1);
        case SurfaceShape::torus:
            return new Geom_ToroidalSurface(frameOf(s), s.size1, s.size2);
        case SurfaceShape::waveSheet:
        case SurfaceShape::foldSheet: {
            TColgp_Array2OfPnt poles(1, 5, 1, 5);
            for (int i = 0; i < 5; ++i) {
                for (int j = 0; j < 5; ++j) {
                    const auto p = sheetPoint(s.shape, i / 4.0, j / 4.0);
                    poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
                }
            }
            TColStd_Array1OfReal knots(1, 3);
            TColStd_Array1OfInteger mults(1, 3);
            knots.SetValue(1, 0), knots.SetValue(2, 0.5), knots.SetValue(3, 1);
            mults.SetValue(1, 4), mults.SetValue(2, 1), mults.SetValue(3, 4);
            return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
        }
        case SurfaceShape::vase: {
            TColgp_Array1OfPnt poles(1, 5);
            for (int i = 0; i < 5; ++i) poles.SetValue(i + 1, gp_Pnt(vaseProfile()[i][0], 0, vaseProfile()[i][1]));
            TColStd_Array1OfReal knots(1, 3);
            TColStd_Array1OfInteger mults(1, 3);
            knots.SetValue(1, 0), knots.SetValue(2, 0.5), knots.SetValue(3, 1);
            mults.SetValue(1, 4), mults.SetValue(2, 1), mults.SetValue(3, 4);
            Handle(Geom_BSplineCurve) profile = new Geom_BSplineCurve(poles, knots, mults, 3);
            return new Geom_SurfaceOfRevolution(profile, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)));
        }
    }
    return new Geom_Plane(frameOf(s));
}

Handle(Geom_Surface) trimmed(const BenchSurface& s) {
    return new Geom_RectangularTrimmedSurface(untrimmed(s), s.rectangle[0], s.rectangle[1], s.rectangle[2],
                                              s.rectangle[3]);
}

bool referenceMissesABranch(const GeomAPI_IntSS& inter, const BuiltPair& pair) {
    if (!inter.IsDone()) return true;
    for (const geometry::test::Root& x : pair.truth) {
        const auto p = geometry::test::evaluateAt(pair.first, x[0], x[1]);
        if (!p) continue;
        const gp_Pnt point(p->point.x(), p->point.y(), p->point.z());
        bool near = false;
        for (int i = 1; i <= inter.NbLines() && !near; ++i) {
            GeomAPI_ProjectPointOnCurve projection(point, inter.Line(i));
            near = projection.NbPoints() > 0 && projection.LowerDistance() < 1e-4;
        }
        if (!near) return true;
    }
    return false;
}

void BM_ReferenceIntSS(benchmark::State& state) {
    const std::size_t index = static_cast<std::size_t>(state.range(0));
    const BenchPair pair = benchmarkPairs()[index];
    state.SetLabel(pair.name);
    const Handle(Geom_Surface) a = trimmed(pair.first);
    const Handle(Geom_Surface) b = trimmed(pair.second);
    int lines = 0;
    bool done = false;
    for (auto _ : state) {
        GeomAPI_IntSS inter(a, b, 1e-7);
        done = inter.IsDone();
        lines = done ? inter.NbLines() : 0;
        benchmark::DoNotOptimize(lines);
    }
    GeomAPI_IntSS inter(a, b, 1e-7);
    state.counters["curves"] = lines;
    state.counters["done"] = done ? 1 : 0;
    state.counters["missed_branch"] = referenceMissesABranch(inter, builtPair(index)) ? 1 : 0;
}
BENCHMARK(BM_ReferenceIntSS)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif  // MORVI_BENCH_WITH_OCCT
