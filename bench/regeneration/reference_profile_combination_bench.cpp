// The same boss join through Open CASCADE (the boss from z = 3 to 12 into
// the plate from 0 to 5): BRepPrimAPI_MakePrism of the plate
// and of the boss, BRepAlgoAPI_Fuse, then BRepCheck_Analyzer. "valid" is 1
// when the analyser accepts the result.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Trsf.hxx>

#include "bench/regeneration/plate_sizes.h"

namespace morvi::bench {
namespace {

TopoDS_Wire squareWire(double x0, double y0, double x1, double y1) {
    return BRepBuilderAPI_MakePolygon(gp_Pnt(x0, y0, 0), gp_Pnt(x1, y0, 0), gp_Pnt(x1, y1, 0), gp_Pnt(x0, y1, 0), true)
        .Wire();
}

// The same perforated plate as ours: 200 x 100, round holes of diameter 2 on
// a 4 mm grid.
TopoDS_Face perforatedPlate(int faces) {
    BRepBuilderAPI_MakeFace face(squareWire(0, 0, 200, 100), true);
    const int holes = (faces - 6) / 4;
    for (int k = 0; k < holes; ++k) {
        const gp_Circ circle(gp_Ax2(gp_Pnt(3.0 + 4.0 * (k % 24), 3.0 + 4.0 * (k / 24), 0), gp::DZ()), 1.0);
        TopoDS_Wire hole = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire();
        hole.Reverse();
        face.Add(hole);
    }
    return face.Face();
}

void BM_Reference_BossJoin(benchmark::State& state) {
    const TopoDS_Face plate = perforatedPlate(static_cast<int>(state.range(0)));
    gp_Trsf lift;
    lift.SetTranslation(gp_Vec(0, 0, 3));
    const TopoDS_Shape boss =
        BRepBuilderAPI_MakeFace(squareWire(140, 40, 150, 50), true).Face().Moved(TopLoc_Location(lift));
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

BENCHMARK(BM_Reference_BossJoin)->Apply(plateSizes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif
