// Whole blended bodies against the reference library's fillets and chamfers
// on the same solids: volume, area, and face, edge and vertex counts, with
// the reference's own body checked valid.

#ifdef MORVI_TEST_WITH_OCCT

#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRep_Tool.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/blends/reference_blend_shapes.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/blends/evaluate_edge_blend.h"
#include "topology/brep/brep_records.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;

TopoDS_Edge referenceEdgeFromTo(const TopoDS_Shape& shape, const Point3& a, const Point3& b) {
    const TopoDS_Edge edge = referenceEdgeBetween(shape, gp_Pnt(a.x(), a.y(), a.z()), gp_Pnt(b.x(), b.y(), b.z()));
    if (edge.IsNull()) throw std::runtime_error("no reference edge");
    return edge;
}

// The planar face of the shape whose outward normal is `normal` and that
// passes through p.
TopoDS_Face referencePlaneFace(const TopoDS_Shape& shape, const gp_Dir& normal, const gp_Pnt& p) {
    for (TopExp_Explorer explorer(shape, TopAbs_FACE); explorer.More(); explorer.Next()) {
        const TopoDS_Face face = TopoDS::Face(explorer.Current());
        BRepAdaptor_Surface surface(face);
        if (surface.GetType() != GeomAbs_Plane) continue;
        gp_Dir axis = surface.Plane().Axis().Direction();
        if (face.Orientation() == TopAbs_REVERSED) axis.Reverse();
        if (axis.IsEqual(normal, 1e-9) && std::abs(gp_Vec(surface.Plane().Location(), p).Dot(gp_Vec(axis))) < 1e-9)
            return face;
    }
    throw std::runtime_error("no reference face");
}

struct ReferenceMeasures {
    double volume = 0.0;
    double area = 0.0;
    int faces = 0;
    int edges = 0;
    int vertices = 0;
};

ReferenceMeasures measureReference(const TopoDS_Shape& shape) {
    EXPECT_TRUE(BRepCheck_Analyzer(shape).IsValid());
    ReferenceMeasures measures;
    GProp_GProps volume;
    BRepGProp::VolumeProperties(shape, volume);
    measures.volume = volume.Mass();
    GProp_GProps area;
    BRepGProp::SurfaceProperties(shape, area);
    measures.area = area.Mass();
    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);
    measures.faces = faces.Extent();
    measures.edges = edges.Extent();
    measures.vertices = vertices.Extent();
    return measures;
}

TopoDS_Shape referenceLBlock() {
    BRepBuilderAPI_MakePolygon outline;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}})
        outline.Add(gp_Pnt(x, y, 0));
    outline.Close();
    const TopoDS_Face base = BRepBuilderAPI_MakeFace(outline.Wire(), true).Face();
    return BRepPrimAPI_MakePrism(base, gp_Vec(0, 0, 8)).Shape();
}

struct ReferenceRow {
    const char* name;
    BlendSolid solid;
    TopoDS_Shape referenceSolid;
    std::vector<std::pair<Point3, Point3>> edges;
    EdgeBlendKind kind;
    double size;
    std::optional<double> angle;
    // Adds the same edges to the reference's own maker and returns its body.
    std::function<TopoDS_Shape(const TopoDS_Shape&, const std::vector<TopoDS_Edge>&)> reference;
};

TEST(BlendedBodyReference, FilletsAndChamfersMatchTheReferenceBodies) {
    const BoxFixture boxFixture = makeBox(27, 10.0, 10.0, 10.0);
    const BlendSolid box{boxFixture.brep, boxFixture.body};
    const TopoDS_Shape referenceBox = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    const auto fillet = [](double radius) {
        return [radius](const TopoDS_Shape& solid, const std::vector<TopoDS_Edge>& edges) {
            BRepFilletAPI_MakeFillet maker(solid);
            for (const TopoDS_Edge& edge : edges) maker.Add(radius, edge);
            return maker.Shape();
        };
    };
    const auto chamfer = [](double distance) {
        return [distance](const TopoDS_Shape& solid, const std::vector<TopoDS_Edge>& edges) {
            BRepFilletAPI_MakeChamfer maker(solid);
            for (const TopoDS_Edge& edge : edges) maker.Add(distance, edge);
            return maker.Shape();
        };
    };
    const double angle = 0.6;
    // Measured on the top face, turned down the front face.
    const auto distanceAngle = [angle](const TopoDS_Shape& solid, const std::vector<TopoDS_Edge>& edges) {
        BRepFilletAPI_MakeChamfer maker(solid);
        maker.AddDA(2.0, angle, edges.front(), referencePlaneFace(solid, gp_Dir(0, 0, 1), gp_Pnt(0, 0, 10)));
        return maker.Shape();
    };
    const std::pair<Point3, Point3> top{{0, 0, 10}, {10, 0, 10}};
    std::vector<std::pair<Point3, Point3>> uprights;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        uprights.push_back({{x, y, 0}, {x, y, 10}});
    const BlendSolid lBlock = makeLBlock();
    const std::vector<ReferenceRow> rows{
        {"box edge fillet", box, referenceBox, {top}, EdgeBlendKind::Fillet, 2.0, std::nullopt, fillet(2.0)},
        {"box edge chamfer", box, referenceBox, {top}, EdgeBlendKind::Chamfer, 2.0, std::nullopt, chamfer(2.0)},
        {"distance-angle chamfer", box, referenceBox, {top}, EdgeBlendKind::Chamfer, 2.0, angle, distanceAngle},
        {"four vertical fillets", box, referenceBox, uprights, EdgeBlendKind::Fillet, 1.5, std::nullopt, fillet(1.5)},
        {"four vertical chamfers", box, referenceBox, uprights, EdgeBlendKind::Chamfer, 1.5, std::nullopt,
         chamfer(1.5)},
        {"concave fillet", lBlock, referenceLBlock(), {{{5, 5, 0}, {5, 5, 8}}}, EdgeBlendKind::Fillet, 2.0,
         std::nullopt, fillet(2.0)},
    };
    for (const ReferenceRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<EdgeId> edges;
        std::vector<TopoDS_Edge> referenceEdges;
        for (const auto& [a, b] : row.edges) {
            edges.push_back(edgeBetween(*row.solid.brep, a, b));
            referenceEdges.push_back(referenceEdgeFromTo(row.referenceSolid, a, b));
        }
        EdgeBlendRequest request;
        request.kind = row.kind;
        request.size = row.size;
        request.chamferAngle = row.angle;
        request.edges = edges;
        setEdgeBlendVersionSwitches(request, 15);
        if (row.angle) {
            const Brep& brep = *row.solid.brep;
            for (const Face& face : brep.storage.faces) {
                const auto& plane = std::get<geometry::PlanarSurface>(brep.findSurface(face.surface)->value());
                const double up = plane.placement().axis().z() * (face.sameSense ? 1.0 : -1.0);
                if (up > 0.5) request.distanceFaces = {{edges.front(), face.id}};
            }
        }
        const EdgeBlendResult result = evaluateEdgeBlend(blendOperandOf(row.solid), request, 900, {}, {});
        ASSERT_NE(result.brep, nullptr) << (result.failure ? result.failure->message : "");
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        const ReferenceMeasures reference = measureReference(row.reference(row.referenceSolid, referenceEdges));
        EXPECT_NEAR(trimmedRegionVolume(*result.brep), reference.volume, 1e-6 * reference.volume);
        EXPECT_NEAR(trimmedSurfaceArea(*result.brep), reference.area, 1e-6 * reference.area);
        EXPECT_EQ(static_cast<int>(result.brep->storage.faces.size()), reference.faces);
        EXPECT_EQ(static_cast<int>(result.brep->storage.edges.size()), reference.edges);
        EXPECT_EQ(static_cast<int>(result.brep->storage.vertices.size()), reference.vertices);
        if (!row.angle) continue;
        // The distance lies on the top face in both: a vertex 2 mm in from
        // the edge there, the other end 2 tan(angle) down the front.
        const TopoDS_Shape chamfered = row.reference(row.referenceSolid, referenceEdges);
        for (const Point3& corner : {Point3(0, 2, 10), Point3(0, 0, 10 - 2 * std::tan(angle))}) {
            bool ours = false;
            for (const Vertex& vertex : result.brep->storage.vertices)
                ours = ours || (vertex.position - corner).length() < 1e-9;
            bool theirs = false;
            for (TopExp_Explorer explorer(chamfered, TopAbs_VERTEX); explorer.More(); explorer.Next())
                theirs = theirs ||
                         BRep_Tool::Pnt(TopoDS::Vertex(explorer.Current())).Distance(gp_Pnt(0, corner.y(), corner.z())) <
                             1e-7;
            EXPECT_TRUE(ours);
            EXPECT_TRUE(theirs);
        }
    }
}

}  // namespace
}  // namespace morvi::topology::testing

#endif
