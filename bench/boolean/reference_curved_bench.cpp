// The curved Booleans of curved_boolean_bench.cpp through Open CASCADE's
// BRepAlgoAPI_Fuse, _Cut and _Common on the same solids (its primitive
// makers, placed by the same transforms), each result checked with
// BRepCheck_Analyzer and its volume (BRepGProp) against the exact one.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <cmath>
#include <gp_Trsf.hxx>
#include <stdexcept>
#include <variant>
#include <vector>

#include "bench/boolean/curved_bench_cases.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/reference_prisms.h"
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

void reportReferenceResult(benchmark::State& state, const TopoDS_Shape& result, double exactVolume) {
    const bool valid = !result.IsNull() && BRepCheck_Analyzer(result).IsValid();
    double faces = 0.0;
    if (!result.IsNull())
        for (TopExp_Explorer face(result, TopAbs_FACE); face.More(); face.Next()) faces += 1.0;
    state.counters["success"] = valid ? 1.0 : 0.0;
    state.counters["faces"] = faces;
    state.counters["faces_per_second"] = benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["volume_error"] =
        result.IsNull() ? 1.0 : std::fabs(topology::testing::volumeOf(result) - exactVolume) / exactVolume;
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

// The reference copy of a solid whose faces are planes bounded by straight
// edges and whole rational spline patches (the spline sectors): the planar
// faces from their loops' vertices, the spline faces from their surfaces'
// natural bounds, sewn into a closed shell.
TopoDS_Shape referenceSplineSector(const topology::Brep& brep, const geometry::Transform3& placement) {
    BRepBuilderAPI_Sewing sewing(1e-7);
    for (const topology::Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface->value())) {
            const geometry::BSplineSurface& base = rational->base();
            const auto& net = base.controlNet();
            TColgp_Array2OfPnt poles(1, static_cast<int>(net.size()), 1, static_cast<int>(net.front().size()));
            TColStd_Array2OfReal weights(1, static_cast<int>(net.size()), 1, static_cast<int>(net.front().size()));
            for (std::size_t i = 0; i < net.size(); ++i)
                for (std::size_t j = 0; j < net[i].size(); ++j) {
                    poles.SetValue(static_cast<int>(i) + 1, static_cast<int>(j) + 1,
                                   gp_Pnt(net[i][j].x(), net[i][j].y(), net[i][j].z()));
                    weights.SetValue(static_cast<int>(i) + 1, static_cast<int>(j) + 1, rational->weights()[i][j]);
                }
            auto knots = [](const std::vector<double>& values) {
                TColStd_Array1OfReal out(1, static_cast<int>(values.size()));
                for (std::size_t k = 0; k < values.size(); ++k) out.SetValue(static_cast<int>(k) + 1, values[k]);
                return out;
            };
            auto mults = [](const std::vector<std::uint32_t>& values) {
                TColStd_Array1OfInteger out(1, static_cast<int>(values.size()));
                for (std::size_t k = 0; k < values.size(); ++k)
                    out.SetValue(static_cast<int>(k) + 1, static_cast<int>(values[k]));
                return out;
            };
            Handle(Geom_BSplineSurface) patch = new Geom_BSplineSurface(
                poles, weights, knots(base.knotValuesU()), knots(base.knotValuesV()), mults(base.multiplicitiesU()),
                mults(base.multiplicitiesV()), static_cast<int>(base.degreeU()), static_cast<int>(base.degreeV()));
            sewing.Add(BRepBuilderAPI_MakeFace(patch, 1e-7).Face());
            continue;
        }
        BRepBuilderAPI_MakePolygon polygon;
        const topology::FaceBound* bound = brep.findFaceBound(face.bounds.front());
        const topology::Loop* loop = brep.findLoop(bound->loop);
        for (const topology::EdgeUseId& useId : loop->edgeUses) {
            const topology::EdgeUse* use = brep.findEdgeUse(useId);
            const topology::Edge* edge = brep.findEdge(use->edge);
            const geometry::Point3 p = brep.findVertex(use->orientation ? edge->start : edge->end)->position;
            polygon.Add(gp_Pnt(p.x(), p.y(), p.z()));
        }
        polygon.Close();
        sewing.Add(BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face());
    }
    sewing.Perform();
    TopoDS_Solid solid;
    for (TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL); shells.More(); shells.Next()) {
        solid = BRepBuilderAPI_MakeSolid(TopoDS::Shell(shells.Current())).Solid();
        BRepLib::OrientClosedSolid(solid);
        break;
    }
    gp_Trsf trsf;
    const geometry::Transform3& t = placement;
    trsf.SetValues(t.at(0, 0), t.at(0, 1), t.at(0, 2), t.at(0, 3), t.at(1, 0), t.at(1, 1), t.at(1, 2), t.at(1, 3),
                   t.at(2, 0), t.at(2, 1), t.at(2, 2), t.at(2, 3));
    return BRepBuilderAPI_Transform(solid, trsf, true).Shape();
}

void BM_Curved_Reference_SplineSectors(benchmark::State& state) {
    const SplineSectorPair pair = splineSectorPair(static_cast<std::size_t>(state.range(0)));
    const std::vector<TopoDS_Shape> shapes{
        referenceSplineSector(*pair.operands[0].brep, geometry::Transform3::identity()),
        referenceSplineSector(*pair.operands[1].brep, pair.turned)};
    TopoDS_Shape result;
    for (auto _ : state) {
        result = topology::testing::referenceBoolean(SolidBooleanOperation::unite, shapes);
        benchmark::DoNotOptimize(result);
    }
    const bool valid = !result.IsNull() && BRepCheck_Analyzer(result).IsValid();
    double faces = 0.0;
    if (!result.IsNull())
        for (TopExp_Explorer face(result, TopAbs_FACE); face.More(); face.Next()) faces += 1.0;
    state.counters["success"] = valid ? 1.0 : 0.0;
    state.counters["faces"] = faces;
    state.counters["faces_per_second"] = benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Curved_Reference)
    ->DenseRange(0, static_cast<int>(curvedBenchCases().size()) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curved_Reference_DimpledBlockAtOnce)->Arg(3)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curved_Reference_DimpledBlockInTurn)->Arg(3)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
// The library needs 3.5 minutes for 250 faces a solid; 500 would take a
// quarter of an hour.
BENCHMARK(BM_Curved_Reference_SplineSectors)->Arg(48)->Arg(128)->Arg(248)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif
