#include "tests/topology/boolean/reference_spline_sectors.h"

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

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
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <cstdint>
#include <gp_Trsf.hxx>
#include <variant>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/reference_prisms.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::testing {

Handle(Geom_BSplineSurface)
    referenceSplineSurface(const geometry::BSplineSurface& spline, const std::vector<std::vector<double>>* weights) {
    const auto& net = spline.controlNet();
    const int rows = static_cast<int>(net.size());
    const int columns = static_cast<int>(net.front().size());
    TColgp_Array2OfPnt poles(1, rows, 1, columns);
    TColStd_Array2OfReal weightNet(1, rows, 1, columns);
    for (std::size_t i = 0; i < net.size(); ++i)
        for (std::size_t j = 0; j < net[i].size(); ++j) {
            const int r = static_cast<int>(i) + 1;
            const int c = static_cast<int>(j) + 1;
            poles.SetValue(r, c, gp_Pnt(net[i][j].x(), net[i][j].y(), net[i][j].z()));
            weightNet.SetValue(r, c, weights != nullptr ? (*weights)[i][j] : 1.0);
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
    const int degreeU = static_cast<int>(spline.degreeU());
    const int degreeV = static_cast<int>(spline.degreeV());
    if (weights == nullptr)
        return new Geom_BSplineSurface(poles, knots(spline.knotValuesU()), knots(spline.knotValuesV()),
                                       mults(spline.multiplicitiesU()), mults(spline.multiplicitiesV()), degreeU,
                                       degreeV);
    return new Geom_BSplineSurface(poles, weightNet, knots(spline.knotValuesU()), knots(spline.knotValuesV()),
                                   mults(spline.multiplicitiesU()), mults(spline.multiplicitiesV()), degreeU, degreeV);
}

// Planar faces from their loops' vertices, spline faces from their surfaces'
// natural bounds, sewn into a closed shell.
TopoDS_Shape referenceSplineSector(const Brep& brep, const geometry::Transform3& placement) {
    BRepBuilderAPI_Sewing sewing(1e-7);
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface->value())) {
            const Handle(Geom_BSplineSurface) patch = referenceSplineSurface(rational->base(), &rational->weights());
            sewing.Add(BRepBuilderAPI_MakeFace(patch, 1e-7).Face());
            continue;
        }
        BRepBuilderAPI_MakePolygon polygon;
        const FaceBound* bound = brep.findFaceBound(face.bounds.front());
        const Loop* loop = brep.findLoop(bound->loop);
        for (const EdgeUseId& useId : loop->edgeUses) {
            const EdgeUse* use = brep.findEdgeUse(useId);
            const Edge* edge = brep.findEdge(use->edge);
            const geometry::Point3 p = brep.findVertex(use->orientation ? edge->start : edge->end)->position;
            polygon.Add(gp_Pnt(p.x(), p.y(), p.z()));
        }
        polygon.Close();
        sewing.Add(BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face());
    }
    sewing.Perform();
    const TopoDS_Shape solid = sewnSolid(sewing);
    gp_Trsf trsf;
    const geometry::Transform3& t = placement;
    trsf.SetValues(t.at(0, 0), t.at(0, 1), t.at(0, 2), t.at(0, 3), t.at(1, 0), t.at(1, 1), t.at(1, 2), t.at(1, 3),
                   t.at(2, 0), t.at(2, 1), t.at(2, 2), t.at(2, 3));
    return BRepBuilderAPI_Transform(solid, trsf, true).Shape();
}

}  // namespace morvi::topology::testing

#endif
