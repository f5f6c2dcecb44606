#include "tests/topology/boolean/reference_prisms.h"

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Trsf.hxx>

namespace morvi::topology::testing {

namespace {

TopoDS_Wire ring(const std::vector<XY>& points, double z, bool reversed) {
    BRepBuilderAPI_MakePolygon polygon;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const XY& p = points[reversed ? n - 1 - i : i];
        polygon.Add(gp_Pnt(p.x, p.y, z));
    }
    polygon.Close();
    return polygon.Wire();
}

TopoDS_Face planarFace(const TopoDS_Wire& outer, const std::vector<TopoDS_Wire>& holes) {
    BRepBuilderAPI_MakeFace face(outer, true);
    for (const TopoDS_Wire& hole : holes) face.Add(hole);
    return face.Face();
}

TopoDS_Face quad(const gp_Pnt& a, const gp_Pnt& b, const gp_Pnt& c, const gp_Pnt& d) {
    BRepBuilderAPI_MakePolygon polygon(a, b, c, d, true);
    return BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
}

}  // namespace

TopoDS_Shape sewnSolid(const BRepBuilderAPI_Sewing& sewing) {
    TopoDS_Solid solid;
    for (TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL); shells.More(); shells.Next()) {
        solid = BRepBuilderAPI_MakeSolid(TopoDS::Shell(shells.Current())).Solid();
        BRepLib::OrientClosedSolid(solid);
        break;
    }
    return solid;
}

TopoDS_Shape referencePrism(const PrismShape& prismShape) {
    BRepBuilderAPI_Sewing sewing(1e-7);
    std::vector<TopoDS_Wire> bottomHoles;
    std::vector<TopoDS_Wire> topHoles;
    for (const std::vector<XY>& hole : prismShape.holes) {
        bottomHoles.push_back(ring(hole, prismShape.z0, true));
        topHoles.push_back(ring(hole, prismShape.z1, false));
    }
    sewing.Add(planarFace(ring(prismShape.outline, prismShape.z0, true), bottomHoles));
    sewing.Add(planarFace(ring(prismShape.outline, prismShape.z1, false), topHoles));
    std::vector<std::vector<XY>> rings{prismShape.outline};
    rings.insert(rings.end(), prismShape.holes.begin(), prismShape.holes.end());
    for (const std::vector<XY>& points : rings) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const XY& p = points[i];
            const XY& q = points[(i + 1) % points.size()];
            sewing.Add(quad(gp_Pnt(p.x, p.y, prismShape.z0), gp_Pnt(q.x, q.y, prismShape.z0),
                            gp_Pnt(q.x, q.y, prismShape.z1), gp_Pnt(p.x, p.y, prismShape.z1)));
        }
    }
    sewing.Perform();
    const TopoDS_Shape solid = sewnSolid(sewing);
    gp_Trsf turn;
    turn.SetRotation(gp::OZ(), prismShape.turn);
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(prismShape.dx, prismShape.dy, prismShape.dz));
    return BRepBuilderAPI_Transform(solid, shift * turn, true).Shape();
}

double volumeOf(const TopoDS_Shape& shape) {
    GProp_GProps properties;
    BRepGProp::VolumeProperties(shape, properties);
    return properties.Mass();
}

TopoDS_Shape referenceBoolean(SolidBooleanOperation operation, const std::vector<TopoDS_Shape>& shapes) {
    TopTools_ListOfShape arguments;
    TopTools_ListOfShape tools;
    arguments.Append(shapes[0]);
    for (std::size_t i = 1; i < shapes.size(); ++i) tools.Append(shapes[i]);
    auto run = [&](BRepAlgoAPI_BooleanOperation&& op) {
        op.SetArguments(arguments);
        op.SetTools(tools);
        op.Build();
        return op.IsDone() ? op.Shape() : TopoDS_Shape();
    };
    switch (operation) {
        case SolidBooleanOperation::unite:
            return run(BRepAlgoAPI_Fuse());
        case SolidBooleanOperation::subtract:
            return run(BRepAlgoAPI_Cut());
        default:
            return run(BRepAlgoAPI_Common());
    }
}

std::vector<TopoDS_Shape> referencePrisms(const std::vector<PrismShape>& prismShapes) {
    std::vector<TopoDS_Shape> shapes;
    for (const PrismShape& prismShape : prismShapes) shapes.push_back(referencePrism(prismShape));
    return shapes;
}

}  // namespace morvi::topology::testing

#endif
