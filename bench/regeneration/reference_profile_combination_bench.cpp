// The same boss join through Open CASCADE: BRepPrimAPI_MakePrism of the plate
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
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <cmath>
#include <numbers>

namespace morvi::bench {
namespace {

TopoDS_Face polygonFaceAt(int sides, double radius, double z) {
    BRepBuilderAPI_MakePolygon polygon;
    for (int i = 0; i < sides; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / sides;
        polygon.Add(gp_Pnt(radius * std::cos(angle), radius * std::sin(angle), z));
    }
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
}

TopoDS_Face squareAt(double half, double z) {
    BRepBuilderAPI_MakePolygon square(gp_Pnt(-half, -half, z), gp_Pnt(half, -half, z), gp_Pnt(half, half, z),
                                      gp_Pnt(-half, half, z), true);
    return BRepBuilderAPI_MakeFace(square.Wire(), true).Face();
}

void BM_Reference_BossJoin(benchmark::State& state) {
    const TopoDS_Face plate = polygonFaceAt(static_cast<int>(state.range(0)) - 2, 50.0, 0.0);
    const TopoDS_Face boss = squareAt(5.0, 5.0);
    double valid = 0.0;
    TopoDS_Shape result;
    for (auto _ : state) {
        BRepPrimAPI_MakePrism plateSolid(plate, gp_Vec(0, 0, 5));
        BRepPrimAPI_MakePrism bossSolid(boss, gp_Vec(0, 0, 7));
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

BENCHMARK(BM_Reference_BossJoin)->Arg(50)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif
