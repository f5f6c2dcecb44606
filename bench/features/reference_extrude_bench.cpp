// The same profiles through Open CASCADE: BRepPrimAPI_MakePrism of the
// profile face, then BRepCheck_Analyzer. The faces are made once, outside
// the timing. "valid" is 1 when the analyser accepts the prism.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Face.hxx>

#include "bench/features/bench_profiles.h"

namespace morvi::bench {
namespace {

TopoDS_Face polygonFace(const std::vector<geometry::ParameterPoint2>& points) {
    BRepBuilderAPI_MakePolygon polygon;
    for (const geometry::ParameterPoint2& p : points) polygon.Add(gp_Pnt(p.u, p.v, 0));
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
}

// The sketch spline's curve: degree 3, clamped uniform knots.
TopoDS_Face splineFace(const std::vector<geometry::ParameterPoint2>& controls) {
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
    return BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(curve).Edge()).Wire(), true).Face();
}

void prismOf(benchmark::State& state, const TopoDS_Face& face) {
    double valid = 0.0;
    for (auto _ : state) {
        BRepPrimAPI_MakePrism prism(face, gp_Vec(0, 0, kExtrusionDepth));
        valid = BRepCheck_Analyzer(prism.Shape()).IsValid() ? 1.0 : 0.0;
        benchmark::DoNotOptimize(valid);
    }
    state.counters["valid"] = valid;
}

void BM_Reference_Extrude512Gon(benchmark::State& state) { prismOf(state, polygonFace(regularPolygonPoints(512))); }
void BM_Reference_ExtrudeClosedSpline200(benchmark::State& state) { prismOf(state, splineFace(wavyRingControls(200))); }

BENCHMARK(BM_Reference_Extrude512Gon)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_ExtrudeClosedSpline200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench

#endif
