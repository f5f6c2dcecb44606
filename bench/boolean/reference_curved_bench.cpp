// The curved Booleans of curved_boolean_bench.cpp through Open CASCADE's
// BRepAlgoAPI_Fuse, _Cut and _Common on the same solids (its primitive
// makers, placed by the same transforms), each result checked with
// BRepCheck_Analyzer and its volume (BRepGProp) against the exact one.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <TopExp_Explorer.hxx>
#include <cmath>
#include <gp_Trsf.hxx>
#include <optional>
#include <stdexcept>
#include <vector>

#include "bench/boolean/curved_bench_cases.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/reference_prisms.h"
#include "tests/topology/boolean/reference_spline_sectors.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::bench {
namespace {

using topology::SolidBooleanOperation;
using topology::testing::CurvedPrimitive;

TopoDS_Shape referenceCurvedSolid(const CurvedPrimitive& primitive) {
    const std::vector<double>& s = primitive.size;
    TopoDS_Shape shape;
    switch (primitive.kind) {
        case CurvedPrimitive::Kind::block:
            shape = BRepPrimAPI_MakeBox(gp_Pnt(s[0], s[1], s[2]), gp_Pnt(s[3], s[4], s[5])).Shape();
            break;
        case CurvedPrimitive::Kind::cylinder:
            shape = BRepPrimAPI_MakeCylinder(s[0], s[1]).Shape();
            break;
        case CurvedPrimitive::Kind::sphere:
            shape = BRepPrimAPI_MakeSphere(s[0]).Shape();
            break;
        case CurvedPrimitive::Kind::torus:
            shape = BRepPrimAPI_MakeTorus(s[0], s[1]).Shape();
            break;
        case CurvedPrimitive::Kind::lidBox:
            throw std::invalid_argument("no reference spline lid");
    }
    const geometry::Transform3& t = primitive.placement;
    gp_Trsf placement;
    placement.SetValues(t.at(0, 0), t.at(0, 1), t.at(0, 2), t.at(0, 3), t.at(1, 0), t.at(1, 1), t.at(1, 2), t.at(1, 3),
                        t.at(2, 0), t.at(2, 1), t.at(2, 2), t.at(2, 3));
    return BRepBuilderAPI_Transform(shape, placement, true).Shape();
}

std::vector<TopoDS_Shape> referenceCurvedSolids(const std::vector<CurvedPrimitive>& primitives) {
    std::vector<TopoDS_Shape> shapes;
    for (const CurvedPrimitive& primitive : primitives) shapes.push_back(referenceCurvedSolid(primitive));
    return shapes;
}

// The volume error only where the exact volume is known.
void reportReferenceResult(benchmark::State& state, const TopoDS_Shape& result,
                           std::optional<double> exactVolume = std::nullopt) {
    const bool valid = !result.IsNull() && BRepCheck_Analyzer(result).IsValid();
    double faces = 0.0;
    if (!result.IsNull())
        for (TopExp_Explorer face(result, TopAbs_FACE); face.More(); face.Next()) faces += 1.0;
    state.counters["success"] = valid ? 1.0 : 0.0;
    state.counters["faces"] = faces;
    state.counters["faces_per_second"] = benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate);
    if (!exactVolume) return;
    state.counters["volume_error"] =
        result.IsNull() ? 1.0 : std::fabs(topology::testing::volumeOf(result) - *exactVolume) / *exactVolume;
}

void BM_Curved_Reference(benchmark::State& state) {
    const topology::testing::CurvedBooleanCase& c = curvedBenchCases().at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(c.name);
    for (const CurvedPrimitive& primitive : c.operands)
        if (primitive.kind == CurvedPrimitive::Kind::lidBox) {
            state.SkipWithError("the spline lid has no reference solid");
            return;
        }
    const std::vector<TopoDS_Shape> shapes = referenceCurvedSolids(c.operands);
    TopoDS_Shape result;
    for (auto _ : state) {
        result = topology::testing::referenceBoolean(c.operation, shapes);
        benchmark::DoNotOptimize(result);
    }
    reportReferenceResult(state, result, c.volume);
}

void BM_Curved_Reference_DimpledBlockAtOnce(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<TopoDS_Shape> shapes = referenceCurvedSolids(topology::testing::dimpledBlock(n));
    TopoDS_Shape result;
    for (auto _ : state) {
        result = topology::testing::referenceBoolean(SolidBooleanOperation::subtract, shapes);
        benchmark::DoNotOptimize(result);
    }
    reportReferenceResult(state, result, dimpledBlockVolume(n));
}

void BM_Curved_Reference_DimpledBlockInTurn(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<TopoDS_Shape> shapes = referenceCurvedSolids(topology::testing::dimpledBlock(n));
    TopoDS_Shape result;
    for (auto _ : state) {
        result = shapes.front();
        for (std::size_t i = 1; i < shapes.size() && !result.IsNull(); ++i)
            result = topology::testing::referenceBoolean(SolidBooleanOperation::subtract, {result, shapes[i]});
        benchmark::DoNotOptimize(result);
    }
    reportReferenceResult(state, result, dimpledBlockVolume(n));
}

void BM_Curved_Reference_SplineSectors(benchmark::State& state) {
    const SplineSectorPair pair = splineSectorPair(static_cast<std::size_t>(state.range(0)));
    const std::vector<TopoDS_Shape> shapes{
        topology::testing::referenceSplineSector(*pair.operands[0].brep, geometry::Transform3::identity()),
        topology::testing::referenceSplineSector(*pair.operands[1].brep, pair.turned)};
    TopoDS_Shape result;
    for (auto _ : state) {
        result = topology::testing::referenceBoolean(SolidBooleanOperation::unite, shapes);
        benchmark::DoNotOptimize(result);
    }
    reportReferenceResult(state, result);
}

BENCHMARK(BM_Curved_Reference)
    ->DenseRange(0, static_cast<int>(curvedBenchCases().size()) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curved_Reference_DimpledBlockAtOnce)->Arg(3)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curved_Reference_DimpledBlockInTurn)->Arg(3)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
// The library needs 3.5 minutes for 250 faces a solid; 500 would take a
// quarter of an hour.
BENCHMARK(BM_Curved_Reference_SplineSectors)
    ->Arg(18)
    ->Arg(50)
    ->Arg(48)
    ->Arg(128)
    ->Arg(248)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif
