// The separated-shell cases through Open CASCADE's BRepAlgoAPI_Cut and _Fuse
// on the same solids: boxes and cylinders sewn from faces, spheres and tori
// closed from their whole surfaces (the primitive makers need headers the
// installed library lacks). "valid" is BRepCheck_Analyzer's verdict and
// "volume_error" the result's volume against the exact one, relative.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeShell.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <cmath>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Trsf.hxx>
#include <numbers>

#include "bench/boolean/separated_inputs.h"
#include "tests/topology/boolean/reference_prisms.h"

namespace morvi::bench {
namespace {

using Kind = CurvedSolidShape::Kind;

TopoDS_Solid closedSolid(const TopoDS_Shape& shell) {
    TopoDS_Solid solid = BRepBuilderAPI_MakeSolid(TopoDS::Shell(shell)).Solid();
    BRepLib::OrientClosedSolid(solid);
    return solid;
}

TopoDS_Shape referenceDisc(double radius, double z, bool up) {
    const gp_Circ circle(gp_Ax2(gp_Pnt(0, 0, z), up ? gp::DZ() : -gp::DZ(), gp::DX()), radius);
    return BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire(), true).Face();
}

TopoDS_Shape referenceCylinder(double radius, double height) {
    BRepBuilderAPI_Sewing sewing(1e-7);
    const Handle(Geom_CylindricalSurface) wall =
        new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp::DZ(), gp::DX()), radius);
    sewing.Add(BRepBuilderAPI_MakeFace(wall, 0, 2 * std::numbers::pi, 0, height, 1e-7).Face());
    sewing.Add(referenceDisc(radius, 0, false));
    sewing.Add(referenceDisc(radius, height, true));
    sewing.Perform();
    for (TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL); shells.More(); shells.Next())
        return closedSolid(shells.Current());
    return {};
}

TopoDS_Shape referenceSolid(const CurvedSolidShape& s) {
    TopoDS_Shape shape;
    switch (s.kind) {
        case Kind::box:
            return topology::testing::referencePrism(topology::testing::box(s.x0, s.y0, s.z0, s.x1, s.y1, s.z1));
        case Kind::sphere:
            shape = closedSolid(BRepBuilderAPI_MakeShell(new Geom_SphericalSurface(gp_Ax3(), s.a)).Shell());
            break;
        case Kind::torus:
            shape = closedSolid(BRepBuilderAPI_MakeShell(new Geom_ToroidalSurface(gp_Ax3(), s.a, s.b)).Shell());
            break;
        case Kind::cylinder:
            shape = referenceCylinder(s.a, s.b);
            break;
    }
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(s.dx, s.dy, s.dz));
    return BRepBuilderAPI_Transform(shape, shift, true).Shape();
}

void BM_Separated_Reference(benchmark::State& state) {
    const SeparatedCase& c = separatedCases().at(static_cast<std::size_t>(state.range(0)));
    std::vector<TopoDS_Shape> shapes;
    for (const CurvedSolidShape& prismShape : c.solids) shapes.push_back(referenceSolid(prismShape));
    TopoDS_Shape result;
    for (auto _ : state) {
        result = topology::testing::referenceBoolean(c.operation, shapes);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(c.name);
    state.counters["valid"] = !result.IsNull() && BRepCheck_Analyzer(result).IsValid() ? 1.0 : 0.0;
    double operandVolume = 0.0;
    for (const TopoDS_Shape& shape : shapes) operandVolume += topology::testing::volumeOf(shape);
    state.counters["operand_volume"] = operandVolume;
    state.counters["volume_error"] =
        result.IsNull() ? 1.0 : std::abs(topology::testing::volumeOf(result) - c.volume) / c.volume;
}

BENCHMARK(BM_Separated_Reference)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench

#endif
