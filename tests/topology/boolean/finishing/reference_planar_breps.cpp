#include "tests/topology/boolean/finishing/reference_planar_breps.h"

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>

#include "topology/brep/brep.h"

namespace morvi::topology::testing {

namespace {

TopoDS_Wire loopWire(const Brep& brep, const Loop& loop) {
    BRepBuilderAPI_MakePolygon polygon;
    for (const EdgeUseId& id : loop.edgeUses) {
        const EdgeUse* use = brep.findEdgeUse(id);
        const Edge* edge = brep.findEdge(use->edge);
        const geometry::Point3& p = brep.findVertex(use->orientation ? edge->start : edge->end)->position;
        polygon.Add(gp_Pnt(p.x(), p.y(), p.z()));
    }
    polygon.Close();
    return polygon.Wire();
}

}  // namespace

TopoDS_Shape referencePlanarBrep(const Brep& brep) {
    BRepBuilderAPI_Sewing sewing(1e-7);
    for (const Face& face : brep.storage.faces) {
        std::vector<TopoDS_Wire> outer;
        std::vector<TopoDS_Wire> holes;
        for (const FaceBoundId& id : face.bounds) {
            const FaceBound* bound = brep.findFaceBound(id);
            TopoDS_Wire wire = loopWire(brep, *brep.findLoop(bound->loop));
            (bound->role == FaceBoundRole::outer ? outer : holes).push_back(wire);
        }
        BRepBuilderAPI_MakeFace made(outer.front(), true);
        for (const TopoDS_Wire& hole : holes) made.Add(TopoDS::Wire(hole.Reversed()));
        sewing.Add(made.Face());
    }
    sewing.Perform();
    for (TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL); shells.More(); shells.Next()) {
        TopoDS_Solid solid = BRepBuilderAPI_MakeSolid(TopoDS::Shell(shells.Current())).Solid();
        BRepLib::OrientClosedSolid(solid);
        return solid;
    }
    return {};
}

std::size_t edgeCount(const TopoDS_Shape& shape) {
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    return static_cast<std::size_t>(edges.Extent());
}

std::size_t unifiedEdgeCount(const TopoDS_Shape& shape) {
    ShapeUpgrade_UnifySameDomain unify(shape, true, false, false);
    unify.Build();
    return edgeCount(unify.Shape());
}

}  // namespace morvi::topology::testing

#endif
