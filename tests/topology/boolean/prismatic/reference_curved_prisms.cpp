#include "tests/topology/boolean/prismatic/reference_curved_prisms.h"

#include "tests/topology/boolean/reference_prisms.h"

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRep_TVertex.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <algorithm>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>

namespace morvi::topology::testing {

namespace {

constexpr double sewingTolerance = 1e-6;

TColStd_Array1OfReal realArray(const std::vector<double>& values) {
    TColStd_Array1OfReal array(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) array.SetValue(static_cast<int>(i + 1), values[i]);
    return array;
}

TColStd_Array1OfInteger integerArray(const std::vector<std::uint32_t>& values) {
    TColStd_Array1OfInteger array(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        array.SetValue(static_cast<int>(i + 1), static_cast<int>(values[i]));
    return array;
}

TopoDS_Edge rimEdge(const ProfileCurve& c, double z) {
    switch (c.kind) {
        case ProfileCurve::Kind::line:
            return BRepBuilderAPI_MakeEdge(gp_Pnt(c.start.x, c.start.y, z), gp_Pnt(c.end.x, c.end.y, z)).Edge();
        case ProfileCurve::Kind::arc: {
            Handle(Geom_Circle) circle =
                new Geom_Circle(gp_Ax2(gp_Pnt(c.centre.x, c.centre.y, z), gp::DZ(), gp::DX()), c.radius);
            const double a = c.startAngle;
            const double b = c.startAngle + c.sweep;
            TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(circle, std::min(a, b), std::max(a, b)).Edge();
            if (c.sweep < 0) edge.Reverse();
            return edge;
        }
        case ProfileCurve::Kind::spline:
            break;
    }
    TColgp_Array1OfPnt poles(1, static_cast<int>(c.controlPoints.size()));
    for (std::size_t i = 0; i < c.controlPoints.size(); ++i)
        poles.SetValue(static_cast<int>(i + 1), gp_Pnt(c.controlPoints[i].x, c.controlPoints[i].y, z));
    Handle(Geom_BSplineCurve) spline =
        c.weights.empty() ? new Geom_BSplineCurve(poles, realArray(c.knotValues), integerArray(c.multiplicities),
                                                  static_cast<int>(c.degree))
                          : new Geom_BSplineCurve(poles, realArray(c.weights), realArray(c.knotValues),
                                                  integerArray(c.multiplicities), static_cast<int>(c.degree));
    return BRepBuilderAPI_MakeEdge(spline).Edge();
}

TopoDS_Wire rimWire(const Profile& profile, double z) {
    BRepBuilderAPI_MakeWire wire;
    for (const ProfileCurve& c : profile) wire.Add(rimEdge(c, z));
    return wire.Wire();
}

TopoDS_Face sideFace(const ProfileCurve& c, double z0, double z1) {
    switch (c.kind) {
        case ProfileCurve::Kind::line:
            return BRepBuilderAPI_MakeFace(
                       BRepBuilderAPI_MakePolygon(gp_Pnt(c.start.x, c.start.y, z0), gp_Pnt(c.end.x, c.end.y, z0),
                                                  gp_Pnt(c.end.x, c.end.y, z1), gp_Pnt(c.start.x, c.start.y, z1), true)
                           .Wire(),
                       true)
                .Face();
        case ProfileCurve::Kind::arc: {
            Handle(Geom_CylindricalSurface) cylinder =
                new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(c.centre.x, c.centre.y, 0), gp::DZ(), gp::DX()), c.radius);
            const double a = c.startAngle;
            const double b = c.startAngle + c.sweep;
            return BRepBuilderAPI_MakeFace(cylinder, std::min(a, b), std::max(a, b), z0, z1, sewingTolerance).Face();
        }
        case ProfileCurve::Kind::spline:
            break;
    }
    const int n = static_cast<int>(c.controlPoints.size());
    TColgp_Array2OfPnt poles(1, n, 1, 2);
    TColStd_Array2OfReal weights(1, n, 1, 2);
    for (int i = 0; i < n; ++i) {
        const XY& p = c.controlPoints[static_cast<std::size_t>(i)];
        poles.SetValue(i + 1, 1, gp_Pnt(p.x, p.y, z0));
        poles.SetValue(i + 1, 2, gp_Pnt(p.x, p.y, z1));
        const double w = c.weights.empty() ? 1.0 : c.weights[static_cast<std::size_t>(i)];
        weights.SetValue(i + 1, 1, w);
        weights.SetValue(i + 1, 2, w);
    }
    Handle(Geom_BSplineSurface) surface =
        new Geom_BSplineSurface(poles, weights, realArray(c.knotValues), realArray({z0, z1}),
                                integerArray(c.multiplicities), integerArray({2, 2}), static_cast<int>(c.degree), 1);
    return BRepBuilderAPI_MakeFace(surface, c.knotValues.front(), c.knotValues.back(), z0, z1, sewingTolerance).Face();
}

TopoDS_Face capFace(const CurvedOperand& operand, double z) {
    BRepBuilderAPI_MakeFace face(rimWire(operand.outline, z), true);
    for (const Profile& hole : operand.holes) face.Add(rimWire(hole, z));
    return face.Face();
}

}  // namespace

TopoDS_Shape referenceCurvedPrism(const CurvedOperand& operand) {
    BRepBuilderAPI_Sewing sewing(sewingTolerance);
    sewing.Add(capFace(operand, operand.z0));
    sewing.Add(capFace(operand, operand.z1));
    std::vector<Profile> rings{operand.outline};
    rings.insert(rings.end(), operand.holes.begin(), operand.holes.end());
    for (const Profile& ring : rings) {
        for (const ProfileCurve& c : ring) sewing.Add(sideFace(c, operand.z0, operand.z1));
    }
    sewing.Perform();
    return sewnSolid(sewing);
}

std::vector<TopoDS_Shape> referenceCurvedPrisms(const std::vector<CurvedOperand>& operands) {
    std::vector<TopoDS_Shape> shapes;
    for (const CurvedOperand& operand : operands) shapes.push_back(referenceCurvedPrism(operand));
    return shapes;
}

std::vector<geometry::Point3> referenceVertices(const TopoDS_Shape& shape) {
    std::vector<geometry::Point3> points;
    for (TopExp_Explorer vertices(shape, TopAbs_VERTEX); vertices.More(); vertices.Next()) {
        const TopoDS_Vertex& vertex = TopoDS::Vertex(vertices.Current());
        const gp_Pnt p =
            Handle(BRep_TVertex)::DownCast(vertex.TShape())->Pnt().Transformed(vertex.Location().Transformation());
        points.emplace_back(p.X(), p.Y(), p.Z());
    }
    return points;
}

}  // namespace morvi::topology::testing

#endif
