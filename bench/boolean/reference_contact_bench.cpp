// The flush-contact cases through Open CASCADE's BRepAlgoAPI_Fuse and _Cut
// with its fuzzy value set to the kernel's linear tolerance (1e-5), on the
// same solids sewn from faces (the primitive makers need headers the
// installed library lacks). "valid" is BRepCheck_Analyzer's verdict on the
// result; "volume" lets the result be compared with the kernel's.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <algorithm>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <numbers>

#include "bench/boolean/contact_inputs.h"
#include "tests/topology/boolean/reference_prisms.h"

namespace morvi::bench {
namespace {

using topology::SolidBooleanOperation;
using topology::testing::Outline;

// An outline at height z, counter-clockwise seen from +z unless reversed.
TopoDS_Wire referenceOutlineWire(const Outline& outline, double z, bool reversed) {
    if (outline.isCircle()) {
        const gp_Circ circle(gp_Ax2(gp_Pnt(outline.centre.x, outline.centre.y, z), gp::DZ(), gp::DX()), outline.radius);
        const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire();
        return reversed ? TopoDS::Wire(wire.Reversed()) : wire;
    }
    std::vector<topology::testing::XY> points = outline.polygon;
    if ((topology::testing::polygonArea(points) < 0) != reversed) std::reverse(points.begin(), points.end());
    BRepBuilderAPI_MakePolygon polygon;
    for (const auto& p : points) polygon.Add(gp_Pnt(p.x, p.y, z));
    polygon.Close();
    return polygon.Wire();
}

void addReferenceWalls(BRepBuilderAPI_Sewing& sewing, const Outline& outline, double z0, double z1) {
    if (outline.isCircle()) {
        const Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(
            gp_Ax3(gp_Pnt(outline.centre.x, outline.centre.y, z0), gp::DZ(), gp::DX()), outline.radius);
        sewing.Add(BRepBuilderAPI_MakeFace(cylinder, 0, 2 * std::numbers::pi, 0, z1 - z0, 1e-7).Face());
        return;
    }
    const auto& points = outline.polygon;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        const auto& q = points[(i + 1) % points.size()];
        BRepBuilderAPI_MakePolygon quad(gp_Pnt(p.x, p.y, z0), gp_Pnt(q.x, q.y, z0), gp_Pnt(q.x, q.y, z1),
                                        gp_Pnt(p.x, p.y, z1), true);
        sewing.Add(BRepBuilderAPI_MakeFace(quad.Wire(), true).Face());
    }
}

TopoDS_Face referenceCap(const Outline& outer, const std::vector<Outline>& holes, double z, bool up) {
    BRepBuilderAPI_MakeFace face(referenceOutlineWire(outer, z, !up), true);
    for (const Outline& hole : holes) face.Add(referenceOutlineWire(hole, z, up));
    return face.Face();
}

TopoDS_Shape referenceExtrusion(const ExtrudedShape& prismShape) {
    BRepBuilderAPI_Sewing sewing(1e-7);
    std::vector<Outline> topHoles = prismShape.holes;
    for (const auto& blind : prismShape.blind)
        topHoles.push_back(topology::testing::circleOutline(blind.centre.x, blind.centre.y, blind.radius));
    sewing.Add(referenceCap(prismShape.outer, prismShape.holes, prismShape.z0, false));
    sewing.Add(referenceCap(prismShape.outer, topHoles, prismShape.z1, true));
    addReferenceWalls(sewing, prismShape.outer, prismShape.z0, prismShape.z1);
    for (const Outline& hole : prismShape.holes) addReferenceWalls(sewing, hole, prismShape.z0, prismShape.z1);
    for (const auto& blind : prismShape.blind) {
        const Outline circle = topology::testing::circleOutline(blind.centre.x, blind.centre.y, blind.radius);
        addReferenceWalls(sewing, circle, prismShape.z1 - blind.depth, prismShape.z1);
        sewing.Add(referenceCap(circle, {}, prismShape.z1 - blind.depth, true));
    }
    sewing.Perform();
    for (TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL); shells.More(); shells.Next()) {
        TopoDS_Solid solid = BRepBuilderAPI_MakeSolid(TopoDS::Shell(shells.Current())).Solid();
        BRepLib::OrientClosedSolid(solid);
        return solid;
    }
    return {};
}

TopoDS_Shape fuzzyBoolean(SolidBooleanOperation operation, const std::vector<TopoDS_Shape>& shapes) {
    TopTools_ListOfShape arguments;
    TopTools_ListOfShape tools;
    arguments.Append(shapes[0]);
    for (std::size_t i = 1; i < shapes.size(); ++i) tools.Append(shapes[i]);
    auto run = [&](BRepAlgoAPI_BooleanOperation&& op) {
        op.SetArguments(arguments);
        op.SetTools(tools);
        op.SetFuzzyValue(1e-5);
        op.Build();
        return op.IsDone() ? op.Shape() : TopoDS_Shape();
    };
    return operation == SolidBooleanOperation::unite ? run(BRepAlgoAPI_Fuse()) : run(BRepAlgoAPI_Cut());
}

void BM_Contact_Reference(benchmark::State& state) {
    const ContactCase& c = contactCases().at(static_cast<std::size_t>(state.range(0)));
    std::vector<TopoDS_Shape> shapes;
    for (const ExtrudedShape& prismShape : c.solids) shapes.push_back(referenceExtrusion(prismShape));
    TopoDS_Shape result;
    for (auto _ : state) {
        result = fuzzyBoolean(c.operation, shapes);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(c.name + (c.planar ? " (planar)" : " (curved)"));
    state.counters["valid"] = !result.IsNull() && BRepCheck_Analyzer(result).IsValid() ? 1.0 : 0.0;
    state.counters["volume"] = result.IsNull() ? 0.0 : topology::testing::volumeOf(result);
    double faces = 0.0;
    for (TopExp_Explorer face(result, TopAbs_FACE); face.More(); face.Next()) faces += 1.0;
    state.counters["faces"] = faces;
}

BENCHMARK(BM_Contact_Reference)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench

#endif
