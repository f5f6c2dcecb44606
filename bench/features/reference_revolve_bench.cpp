// The same revolve profiles through Open CASCADE: BRepPrimAPI_MakeRevol of the
// profile face about the x axis by a full turn, then BRepCheck_Analyzer. The
// faces are made once, outside the timing. "valid" is 1 when the analyser
// accepts the solid.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <numbers>

#include "bench/features/bench_profiles.h"

namespace morvi::bench {
namespace {

TopoDS_Face bushingFace(std::size_t bands) {
    BRepBuilderAPI_MakePolygon polygon;
    for (const geometry::ParameterPoint2& p : steppedBushingCorners(bands)) polygon.Add(gp_Pnt(p.u, p.v, 0));
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
}

// The sketch spline's curve: degree 3, clamped uniform knots; closed by the
// three lines of the cap.
TopoDS_Face splineCapFace() {
    const std::vector<geometry::ParameterPoint2> controls = splineCapControls(20);
    const auto n = static_cast<Standard_Integer>(controls.size());
    TColgp_Array1OfPnt poles(1, n);
    for (Standard_Integer i = 0; i < n; ++i) poles.SetValue(i + 1, gp_Pnt(controls[i].u, controls[i].v, 0));
    const Standard_Integer distinct = n - 2;
    TColStd_Array1OfReal knots(1, distinct);
    TColStd_Array1OfInteger multiplicities(1, distinct);
    for (Standard_Integer i = 0; i < distinct; ++i) {
        knots.SetValue(i + 1, static_cast<double>(i) / (distinct - 1));
        multiplicities.SetValue(i + 1, (i == 0 || i == distinct - 1) ? 4 : 1);
    }
    Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, multiplicities, 3);
    const double length = kSplineCapLength;
    BRepBuilderAPI_MakeWire wire;
    wire.Add(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 2, 0), gp_Pnt(0, 0, 0)).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(length, 0, 0)).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(gp_Pnt(length, 0, 0), gp_Pnt(length, 2, 0)).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(curve).Edge());
    return BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
}

void revolOf(benchmark::State& state, const TopoDS_Face& face) {
    double valid = 0.0;
    for (auto _ : state) {
        BRepPrimAPI_MakeRevol revol(face, gp_Ax1(gp_Pnt(0, 0, 0), gp::DX()), 2 * std::numbers::pi);
        valid = BRepCheck_Analyzer(revol.Shape()).IsValid() ? 1.0 : 0.0;
        benchmark::DoNotOptimize(valid);
    }
    state.counters["valid"] = valid;
}

void BM_Reference_RevolveSteppedBushing(benchmark::State& state) {
    revolOf(state, bushingFace(static_cast<std::size_t>(state.range(0))));
}
void BM_Reference_RevolveSplineCap20(benchmark::State& state) { revolOf(state, splineCapFace()); }

BENCHMARK(BM_Reference_RevolveSteppedBushing)->Arg(20)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_RevolveSplineCap20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench

#endif
