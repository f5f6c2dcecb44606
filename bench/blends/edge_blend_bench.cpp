// Whole fillets and chamfers with validity included: one vertical box edge,
// the four vertical edges, and every vertical edge of an n-gon prism. Ours
// is the evaluation entry (its validation included); the reference is its
// fillet and chamfer makers followed by its shape checker. Time per edge
// should stay flat as n grows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/blends/peak_growth.h"
#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/blends/evaluate_edge_blend.h"
#include "topology/brep/brep_records.h"
#include "topology/validation/brep_validation.h"

#if defined(MORVI_BENCH_WITH_OCCT)
#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#endif

namespace morvi::bench {
namespace {

namespace fixtures = topology::testing;

constexpr double filletRadius = 1.0;
// Small enough for the 256-gon's 0.245 mm sides.
constexpr double chamferSize = 0.05;

struct VerticalEdgeSolid {
    fixtures::BlendSolid solid;
    std::vector<topology::EdgeId> edges;
};

// The vertical edges of a prism from z = 0 to 10, `count` of them at most.
std::vector<topology::EdgeId> verticalEdges(const topology::Brep& brep, std::size_t count) {
    std::vector<topology::EdgeId> edges;
    for (const topology::Edge& edge : brep.storage.edges) {
        const geometry::Point3 a = brep.findVertex(edge.start)->position;
        const geometry::Point3 b = brep.findVertex(edge.end)->position;
        if (std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 && edges.size() < count)
            edges.push_back(edge.id);
    }
    return edges;
}

// n = 4 is the box, as its fixture builds it; other n a regular prism.
VerticalEdgeSolid verticalEdgeSolid(std::size_t sides, std::size_t edgeCount) {
    if (sides == 4) {
        const fixtures::BoxFixture box = fixtures::makeBox(25, 10.0, 10.0, 10.0);
        return {{box.brep, box.body}, verticalEdges(*box.brep, edgeCount)};
    }
    const fixtures::PlanarSolid prism = fixtures::makePrism(25, fixtures::regularPolygon(sides, 10.0), 0.0, 10.0);
    return {{prism.brep, prism.body}, verticalEdges(*prism.brep, edgeCount)};
}

void runOurs(benchmark::State& state, topology::EdgeBlendKind kind, std::size_t sides, std::size_t edgeCount) {
    const VerticalEdgeSolid solid = verticalEdgeSolid(sides, edgeCount);
    topology::EdgeBlendRequest request;
    request.kind = kind;
    request.size = kind == topology::EdgeBlendKind::Fillet ? filletRadius : chamferSize;
    request.edges = solid.edges;
    topology::setEdgeBlendVersionSwitches(request, 15);
    const topology::SolidUnionOperand operand = fixtures::blendOperandOf(solid.solid);
    const auto blend = [&] { return topology::evaluateEdgeBlend(operand, request, 900, {}, {}); };
    for (auto _ : state) {
        const topology::EdgeBlendResult result = blend();
        if (result.brep == nullptr) {
            state.SkipWithError(result.failure ? result.failure->message.c_str() : "no body");
            return;
        }
        benchmark::DoNotOptimize(result.brep.get());
    }
    const double edges = static_cast<double>(solid.edges.size());
    state.counters["edges"] = edges;
    state.counters["per_edge"] =
        benchmark::Counter(edges, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_growth_kib"] = peakGrowthKiB([&] { benchmark::DoNotOptimize(blend().brep.get()); });
}

// The body making and validation our entry ends with, alone on its result: what of the time
// per edge is the body check, whose loops grow with the n-gon's end faces.
void BM_OurFilletValidation(benchmark::State& state) {
    const VerticalEdgeSolid solid =
        verticalEdgeSolid(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    topology::EdgeBlendRequest request;
    request.size = filletRadius;
    request.edges = solid.edges;
    topology::setEdgeBlendVersionSwitches(request, 15);
    const topology::EdgeBlendResult result =
        topology::evaluateEdgeBlend(fixtures::blendOperandOf(solid.solid), request, 900, {}, {});
    if (result.brep == nullptr) {
        state.SkipWithError("no body");
        return;
    }
    // Validation remembers its answer per body, so each run checks a new one
    // (the entry makes its body the same way).
    for (auto _ : state) {
        const std::shared_ptr<const topology::Brep> body = topology::makeBrep(topology::BrepStorage(result.brep->storage));
        benchmark::DoNotOptimize(topology::validateBrep(*body, {}).valid);
    }
    const double edges = static_cast<double>(solid.edges.size());
    state.counters["per_edge"] =
        benchmark::Counter(edges, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OurFillet(benchmark::State& state) {
    runOurs(state, topology::EdgeBlendKind::Fillet, static_cast<std::size_t>(state.range(0)),
            static_cast<std::size_t>(state.range(1)));
}
void BM_OurChamfer(benchmark::State& state) {
    runOurs(state, topology::EdgeBlendKind::Chamfer, static_cast<std::size_t>(state.range(0)),
            static_cast<std::size_t>(state.range(1)));
}

// (sides, edges): one and four box edges, then every edge of the n-gons.
void blendCases(benchmark::internal::Benchmark* bench) {
    bench->Args({4, 1})->Args({4, 4})->Args({16, 16})->Args({64, 64})->Args({256, 256});
    bench->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OurFillet)->Apply(blendCases);
BENCHMARK(BM_OurChamfer)->Apply(blendCases);
BENCHMARK(BM_OurFilletValidation)->Apply(blendCases);

#if defined(MORVI_BENCH_WITH_OCCT)

TopoDS_Shape referenceSolid(std::size_t sides) {
    if (sides == 4) return BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    BRepBuilderAPI_MakePolygon outline;
    for (const fixtures::XY& p : fixtures::regularPolygon(sides, 10.0)) outline.Add(gp_Pnt(p.x, p.y, 0));
    outline.Close();
    return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(outline.Wire(), true).Face(), gp_Vec(0, 0, 10)).Shape();
}

std::vector<TopoDS_Edge> referenceVerticalEdges(const TopoDS_Shape& shape, std::size_t count) {
    std::vector<TopoDS_Edge> edges;
    for (TopExp_Explorer explorer(shape, TopAbs_EDGE); explorer.More() && edges.size() < count; explorer.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(explorer.Current());
        BRepAdaptor_Curve curve(edge);
        const gp_Pnt a = curve.Value(curve.FirstParameter());
        const gp_Pnt b = curve.Value(curve.LastParameter());
        if (std::abs(a.X() - b.X()) < 1e-9 && std::abs(a.Y() - b.Y()) < 1e-9 &&
            std::find_if(edges.begin(), edges.end(), [&](const TopoDS_Edge& e) { return e.IsSame(edge); }) ==
                edges.end())
            edges.push_back(edge);
    }
    return edges;
}

template <class Maker>
void runReference(benchmark::State& state, double size) {
    const std::size_t sides = static_cast<std::size_t>(state.range(0));
    const TopoDS_Shape solid = referenceSolid(sides);
    const std::vector<TopoDS_Edge> edges = referenceVerticalEdges(solid, static_cast<std::size_t>(state.range(1)));
    // The maker throws where it cannot build the blend.
    const auto blend = [&] {
        try {
            Maker maker(solid);
            for (const TopoDS_Edge& edge : edges) maker.Add(size, edge);
            const TopoDS_Shape shape = maker.Shape();
            return BRepCheck_Analyzer(shape).IsValid();
        } catch (const Standard_Failure&) {
            return false;
        }
    };
    for (auto _ : state) {
        if (!blend()) {
            state.SkipWithError("no valid reference body");
            return;
        }
    }
    const double count = static_cast<double>(edges.size());
    state.counters["edges"] = count;
    state.counters["per_edge"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_growth_kib"] = peakGrowthKiB([&] { benchmark::DoNotOptimize(blend()); });
}

void BM_ReferenceFillet(benchmark::State& state) { runReference<BRepFilletAPI_MakeFillet>(state, filletRadius); }
void BM_ReferenceChamfer(benchmark::State& state) { runReference<BRepFilletAPI_MakeChamfer>(state, chamferSize); }
BENCHMARK(BM_ReferenceFillet)->Apply(blendCases);
BENCHMARK(BM_ReferenceChamfer)->Apply(blendCases);

#endif

}  // namespace
}  // namespace morvi::bench
