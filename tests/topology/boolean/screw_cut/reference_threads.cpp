#include "tests/topology/boolean/screw_cut/reference_threads.h"

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <cmath>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>
#include <numbers>

namespace morvi::topology::testing {

namespace {

constexpr double referenceSewing = 1e-6;
constexpr double referenceTurn = 2.0 * std::numbers::pi;

gp_Pnt referencePoint(const geometry::Point3& p) { return gp_Pnt(p.x(), p.y(), p.z()); }

TopoDS_Shape sewnSolid(BRepBuilderAPI_Sewing& sewing) {
    sewing.Perform();
    for (TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL); shells.More(); shells.Next()) {
        TopoDS_Solid solid = BRepBuilderAPI_MakeSolid(TopoDS::Shell(shells.Current())).Solid();
        BRepLib::OrientClosedSolid(solid);
        return solid;
    }
    return {};
}

TopoDS_Face referenceDisc(double radius, double z, bool up) {
    Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(gp_Pnt(0, 0, z), gp::DZ(), gp::DX()), radius);
    const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire();
    return BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(gp_Pnt(0, 0, z), up ? gp::DZ() : -gp::DZ(), gp::DX())), wire, true)
        .Face();
}

// The chamfer cone from the rim at zRim (radius r) to the far rim at zFar.
TopoDS_Face referenceChamfer(double r, double depth, double zRim, double zFar) {
    const bool high = zFar > zRim;
    const double length = std::abs(zFar - zRim);
    Handle(Geom_ConicalSurface) cone = new Geom_ConicalSurface(
        gp_Ax3(gp_Pnt(0, 0, zFar), high ? -gp::DZ() : gp::DZ(), gp::DX()), std::atan2(depth, length), r - depth);
    return BRepBuilderAPI_MakeFace(cone, 0.0, referenceTurn, 0.0, std::hypot(depth, length), referenceSewing).Face();
}

TColStd_Array1OfReal referenceReals(const std::vector<double>& values) {
    TColStd_Array1OfReal array(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) array.SetValue(static_cast<int>(i + 1), values[i]);
    return array;
}

TColStd_Array1OfInteger referenceIntegers(const std::vector<std::uint32_t>& values) {
    TColStd_Array1OfInteger array(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        array.SetValue(static_cast<int>(i + 1), static_cast<int>(values[i]));
    return array;
}

}  // namespace

TopoDS_Shape referenceShaft(const ShaftLayout& layout) {
    const double r = layout.radius;
    BRepBuilderAPI_Sewing sewing(referenceSewing);
    Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(gp_Ax3(gp::Origin(), gp::DZ(), gp::DX()), r);
    sewing.Add(BRepBuilderAPI_MakeFace(cylinder, 0.0, referenceTurn, layout.z0, layout.z1, referenceSewing).Face());
    if (layout.lowChamferDepth > 0.0) {
        const double z = layout.z0 - layout.lowChamferLength;
        sewing.Add(referenceChamfer(r, layout.lowChamferDepth, layout.z0, z));
        sewing.Add(referenceDisc(r - layout.lowChamferDepth, z, false));
    } else {
        sewing.Add(referenceDisc(r, layout.z0, false));
    }
    if (layout.highChamferDepth > 0.0) {
        const double z = layout.z1 + layout.highChamferLength;
        sewing.Add(referenceChamfer(r, layout.highChamferDepth, layout.z1, z));
        sewing.Add(referenceDisc(r - layout.highChamferDepth, z, true));
    } else {
        sewing.Add(referenceDisc(r, layout.z1, true));
    }
    return sewnSolid(sewing);
}

TopoDS_Shape referenceThreadTool(const ThreadToolLayout& layout) {
    BRepBuilderAPI_Sewing sewing(referenceSewing);
    const std::size_t n = toolSections(layout);
    const std::size_t m = layout.form.size();
    for (std::size_t j = 0; j < m; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
            const ToolFaceNet net = toolFaceNet(layout, j, i);
            const int columns = static_cast<int>(net.rows[0].size());
            TColgp_Array2OfPnt poles(1, 2, 1, columns);
            for (int row = 0; row < 2; ++row)
                for (int k = 0; k < columns; ++k)
                    poles.SetValue(
                        row + 1, k + 1,
                        referencePoint(net.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)]));
            Handle(Geom_BSplineSurface) surface =
                new Geom_BSplineSurface(poles, referenceReals({0.0, 1.0}), referenceReals(net.knots),
                                        referenceIntegers({2, 2}), referenceIntegers(net.multiplicities), 1, 5);
            sewing.Add(BRepBuilderAPI_MakeFace(surface, 0.0, 1.0, net.knots.front(), net.knots.back(), referenceSewing)
                           .Face());
        }
    }
    for (const std::size_t i : {std::size_t{0}, n}) {
        const double theta = referenceTurn * static_cast<double>(i) / layout.facesPerTurn;
        BRepBuilderAPI_MakePolygon polygon;
        for (std::size_t j = 0; j < m; ++j) polygon.Add(referencePoint(helixPoint(layout, j, theta)));
        polygon.Close();
        sewing.Add(BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face());
    }
    return sewnSolid(sewing);
}

TopoDS_Shape referenceThreadedShaft(const ThreadCase& c) {
    return referenceThreadBoolean(c.operation, referenceShaft(c.shaft), referenceThreadTool(c.tool));
}

TopoDS_Shape referenceThreadBoolean(SolidBooleanOperation operation, const TopoDS_Shape& shaft,
                                    const TopoDS_Shape& tool) {
    if (shaft.IsNull() || tool.IsNull()) return {};
    TopoDS_Shape result;
    if (operation == SolidBooleanOperation::unite) {
        BRepAlgoAPI_Fuse fuse(shaft, tool);
        if (fuse.IsDone()) result = fuse.Shape();
    } else {
        BRepAlgoAPI_Cut cutter(shaft, tool);
        if (cutter.IsDone()) result = cutter.Shape();
    }
    if (result.IsNull() || !BRepCheck_Analyzer(result).IsValid()) return {};
    return result;
}

double referenceVolume(const TopoDS_Shape& shape, double relativeError) {
    GProp_GProps properties;
    BRepGProp::VolumeProperties(shape, properties, relativeError);
    return properties.Mass();
}

BrepCounts referenceCounts(const TopoDS_Shape& shape) {
    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
    return {static_cast<std::size_t>(faces.Extent()), static_cast<std::size_t>(edges.Extent()),
            static_cast<std::size_t>(vertices.Extent())};
}

}  // namespace morvi::topology::testing

#endif
