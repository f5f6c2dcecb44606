// The same boss join through Open CASCADE (the boss from z = 3 to 12 into
// the plate from 0 to 5): BRepPrimAPI_MakePrism of the plate
// and of the boss, BRepAlgoAPI_Fuse, then BRepCheck_Analyzer. "valid" is 1
// when the analyser accepts the result.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Trsf.hxx>

namespace morvi::bench {
namespace {

TopoDS_Wire squareWire(double x0, double y0, double x1, double y1, bool clockwise) {
    BRepBuilderAPI_MakePolygon polygon;
    if (clockwise)
        polygon = BRepBuilderAPI_MakePolygon(gp_Pnt(x0, y0, 0), gp_Pnt(x0, y1, 0), gp_Pnt(x1, y1, 0), gp_Pnt(x1, y0, 0),
                                             true);
    else
        polygon = BRepBuilderAPI_MakePolygon(gp_Pnt(x0, y0, 0), gp_Pnt(x1, y0, 0), gp_Pnt(x1, y1, 0), gp_Pnt(x0, y1, 0),
                                             true);
    return polygon.Wire();
}

// The same perforated plate as ours: 200 x 100, 2 x 2 holes on a 4 mm grid.
TopoDS_Face perforatedPlate(int faces) {
    BRepBuilderAPI_MakeFace face(squareWire(0, 0, 200, 100, false), true);
    const int holes = (faces - 6) / 4;
    for (int k = 0; k < holes; ++k) {
        const double x = 2.0 + 4.0 * (k % 24);
        const double y = 2.0 + 4.0 * (k / 24);
        face.Add(squareWire(x, y, x + 2, y + 2, true));
    }
    return face.Face();
}

void BM_Reference_BossJoin(benchmark::State& state) {
    const TopoDS_Face plate = perforatedPlate(static_cast<int>(state.range(0)));
    gp_Trsf lift;
    lift.SetTranslation(gp_Vec(0, 0, 3));
    const TopoDS_Shape boss =
        BRepBuilderAPI_MakeFace(squareWire(140, 40, 150, 50, false), true).Face().Moved(TopLoc_Location(lift));
    double valid = 0.0;
    TopoDS_Shape result;
    for (auto _ : state) {
        BRepPrimAPI_MakePrism plateSolid(plate, gp_Vec(0, 0, 5));
        BRepPrimAPI_MakePrism bossSolid(boss, gp_Vec(0, 0, 9));
        BRepAlgoAPI_Fuse fuse(plateSolid.Shape(), bossSolid.Shape());
        valid = BRepCheck_Analyzer(fuse.Shape()).IsValid() ? 1.0 : 0.0;
        benchmark::DoNotOptimize(valid);
        result = fuse.Shape();
    }
    double faces = 0.0;
    for (TopExp_Explorer e(result, TopAbs_FACE); e.More(); e.Next()) faces += 1.0;
    state.counters["valid"] = valid;
    state.counters["faces"] = faces;
}

BENCHMARK(BM_Reference_BossJoin)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif
