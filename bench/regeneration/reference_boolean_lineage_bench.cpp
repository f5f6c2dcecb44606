// The history queries of Open CASCADE on the same union of two perforated
// plates (lineage_plates.h): after one BRepAlgoAPI_Fuse outside the timing,
// Modified, Generated and IsDeleted of every face and edge of both operands.
// "faces" counts one operand's faces (one per hole where ours has four).

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <TopExp.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Trsf.hxx>

#include "bench/regeneration/lineage_plates.h"

namespace morvi::bench {
namespace {

TopoDS_Shape referencePlate(int faces, double left, double z0, double z1) {
    BRepBuilderAPI_MakeFace face(
        BRepBuilderAPI_MakePolygon(gp_Pnt(0, 0, 0), gp_Pnt(lineagePlateWidth, 0, 0),
                                   gp_Pnt(lineagePlateWidth, lineagePlateDepth, 0), gp_Pnt(0, lineagePlateDepth, 0),
                                   true)
            .Wire(),
        true);
    const int holes = lineageHolesFor(faces);
    for (int k = 0; k < holes; ++k) {
        const LineageHole at = lineageHole(k, left);
        TopoDS_Wire hole =
            BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(at.x, at.y, 0), gp::DZ()), 1.0)).Edge())
                .Wire();
        hole.Reverse();
        face.Add(hole);
    }
    gp_Trsf lift;
    lift.SetTranslation(gp_Vec(0, 0, z0));
    return BRepPrimAPI_MakePrism(face.Face().Moved(TopLoc_Location(lift)), gp_Vec(0, 0, z1 - z0)).Shape();
}

void BM_Reference_FuseHistory(benchmark::State& state) {
    const int faces = static_cast<int>(state.range(0));
    const TopoDS_Shape first = referencePlate(faces, 0.0, 0.0, 5.0);
    const TopoDS_Shape second = referencePlate(faces, lineagePlateWidth / 2.0, 2.0, 7.0);
    BRepAlgoAPI_Fuse fuse(first, second);
    if (!fuse.IsDone()) {
        state.SkipWithError("fuse failed");
        return;
    }
    TopTools_IndexedMapOfShape entities;
    for (const TopoDS_Shape* operand : {&first, &second}) {
        TopExp::MapShapes(*operand, TopAbs_FACE, entities);
        TopExp::MapShapes(*operand, TopAbs_EDGE, entities);
    }
    TopTools_IndexedMapOfShape firstFaces;
    TopExp::MapShapes(first, TopAbs_FACE, firstFaces);
    std::size_t answers = 0;
    for (auto _ : state) {
        answers = 0;
        for (int i = 1; i <= entities.Extent(); ++i) {
            answers += static_cast<std::size_t>(fuse.Modified(entities(i)).Extent());
            answers += static_cast<std::size_t>(fuse.Generated(entities(i)).Extent());
            answers += fuse.IsDeleted(entities(i)) ? 1 : 0;
        }
        benchmark::DoNotOptimize(answers);
    }
    state.counters["faces"] = firstFaces.Extent();
    state.counters["answers"] = static_cast<double>(answers);
}

BENCHMARK(BM_Reference_FuseHistory)->Apply(lineageSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace morvi::bench

#endif
