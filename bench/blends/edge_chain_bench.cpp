// Growing a fillet pick along the top loop of an n-gon prism with rounded
// vertical edges (2n edges): ours inspects the pick, walks its tangent chain
// and inspects every chain edge as the evaluation does; the reference
// library's fillet builder grows the same contour from the same pick with
// Add(r, E). Items are chain edges, so items/s shows the time per edge.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "tests/topology/blends/edge_blend_fixtures.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_support.h"
#include "topology/blends/tangent_chains.h"
#include "topology/brep/brep_records.h"

#if defined(MORVI_BENCH_WITH_OCCT)
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#endif

namespace morvi::bench {
namespace {

constexpr double kPrismRadius = 50.0;
constexpr double kCornerRadius = 2.0;
constexpr double kPrismHeight = 10.0;

topology::EdgeId topLoopPick(const topology::Brep& brep) {
    // A flat side's top edge: both ends at the top height.
    for (const topology::Edge& edge : brep.storage.edges) {
        const geometry::Point3 s = brep.findVertex(edge.start)->position;
        const geometry::Point3 e = brep.findVertex(edge.end)->position;
        if (std::abs(s.z() - kPrismHeight) < 1e-9 && std::abs(e.z() - kPrismHeight) < 1e-9) return edge.id;
    }
    return {};
}

void BM_TangentChainInspection(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const topology::testing::BlendSolid prism =
        topology::testing::makeRoundedPolygonPrism(n, kPrismRadius, kCornerRadius, kPrismHeight);
    const topology::EdgeId pick = topLoopPick(*prism.brep);
    std::size_t chainLength = 0;
    for (auto _ : state) {
        const std::vector<topology::EdgeId> chain =
            topology::tangentChainOf(*prism.brep, pick, {}, true, true, true, true);
        const topology::BodyTopology topology = topology::buildBodyTopology(*prism.brep, prism.body);
        for (const topology::EdgeId& edge : chain)
            benchmark::DoNotOptimize(topology::inspectBlendEdge(topology, edge, {}, true, true, true).convex);
        chainLength = chain.size();
    }
    state.counters["edges"] = static_cast<double>(chainLength);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * chainLength));
}
BENCHMARK(BM_TangentChainInspection)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

#if defined(MORVI_BENCH_WITH_OCCT)

// The same prism: the rounded n-gon's wire in z = 0, extruded by the height.
TopoDS_Shape referenceRoundedPrism(std::size_t n) {
    const double turn = 2 * std::numbers::pi / static_cast<double>(n);
    const double inset = kCornerRadius / std::sin((std::numbers::pi - turn) / 2);
    BRepBuilderAPI_MakeWire wire;
    gp_Pnt previousEnd;
    gp_Pnt firstStart;
    for (std::size_t i = 0; i < n; ++i) {
        const double theta = turn * static_cast<double>(i);
        const double toCentre = kPrismRadius - inset;
        const gp_Pnt centre(toCentre * std::cos(theta), toCentre * std::sin(theta), 0);
        const auto at = [&](double a) {
            return gp_Pnt(centre.X() + kCornerRadius * std::cos(a), centre.Y() + kCornerRadius * std::sin(a), 0);
        };
        const gp_Pnt start = at(theta - turn / 2);
        const gp_Pnt end = at(theta + turn / 2);
        if (i == 0) firstStart = start;
        else wire.Add(BRepBuilderAPI_MakeEdge(previousEnd, start).Edge());
        wire.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(start, at(theta), end).Value()).Edge());
        previousEnd = end;
    }
    wire.Add(BRepBuilderAPI_MakeEdge(previousEnd, firstStart).Edge());
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
    return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, kPrismHeight)).Shape();
}

void BM_ReferenceFilletContour(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const TopoDS_Shape prism = referenceRoundedPrism(n);
    TopoDS_Edge pick;
    for (TopExp_Explorer explorer(prism, TopAbs_EDGE); explorer.More(); explorer.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(explorer.Current());
        BRepAdaptor_Curve curve(edge);
        if (curve.GetType() == GeomAbs_Line &&
            std::abs(curve.Value(curve.FirstParameter()).Z() - kPrismHeight) < 1e-9 &&
            std::abs(curve.Value(curve.LastParameter()).Z() - kPrismHeight) < 1e-9) {
            pick = edge;
            break;
        }
    }
    int contourEdges = 0;
    for (auto _ : state) {
        BRepFilletAPI_MakeFillet fillet(prism);
        fillet.Add(1.0, pick);
        contourEdges = fillet.NbEdges(1);
        benchmark::DoNotOptimize(contourEdges);
    }
    state.counters["edges"] = contourEdges;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * contourEdges);
}
BENCHMARK(BM_ReferenceFilletContour)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace
}  // namespace morvi::bench
