// The same arrangements through Open CASCADE: the general fuse of the edges
// (BRepAlgoAPI_BuilderAlgo splits them where they meet), then the split
// edges joined into wires and the wires into planar faces (BOPAlgo_Tools).
// The edges are made once, outside the timing. "faces" counts the faces.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BOPAlgo_Tools.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include "bench/features/bench_region_sketches.h"

namespace morvi::bench {
namespace {

TopTools_ListOfShape gridEdges() {
    TopTools_ListOfShape edges;
    for (const RegionBenchLine& line : regionGridLines()) {
        const TopoDS_Shape edge =
            BRepBuilderAPI_MakeEdge(gp_Pnt(line.x0, line.y0, 0), gp_Pnt(line.x1, line.y1, 0)).Edge();
        edges.Append(edge);
    }
    return edges;
}

TopTools_ListOfShape circleEdges() {
    TopTools_ListOfShape edges;
    for (const RegionBenchCircle& circle : regionLatticeCircles()) {
        const gp_Circ round(gp_Ax2(gp_Pnt(circle.cx, circle.cy, 0), gp_Dir(0, 0, 1)), circle.radius);
        const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(round).Edge();
        edges.Append(edge);
    }
    return edges;
}

void fuseAndFace(benchmark::State& state, const TopTools_ListOfShape& edges) {
    double faces = 0.0;
    for (auto _ : state) {
        BRepAlgoAPI_BuilderAlgo fuse;
        fuse.SetArguments(edges);
        fuse.Build();
        TopoDS_Shape wires;
        BOPAlgo_Tools::EdgesToWires(fuse.Shape(), wires);
        TopoDS_Shape result;
        BOPAlgo_Tools::WiresToFaces(wires, result);
        faces = 0.0;
        for (TopExp_Explorer face(result, TopAbs_FACE); face.More(); face.Next()) faces += 1.0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["faces"] = faces;
}

void BM_Reference_SketchRegionsGrid64(benchmark::State& state) { fuseAndFace(state, gridEdges()); }
void BM_Reference_SketchRegions512Circles(benchmark::State& state) { fuseAndFace(state, circleEdges()); }

BENCHMARK(BM_Reference_SketchRegionsGrid64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_SketchRegions512Circles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif
