// The sections our preparation gives against the reference library's own
// fillets on the same edges: the axis of its cylinder along a box edge and
// the circle of its torus around a boss.

#ifdef MORVI_TEST_WITH_OCCT

#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gp_Lin.hxx>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/blends/reference_blend_shapes.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/blends/blend_cross_section.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_preparation.h"
#include "topology/blends/edge_support.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology::testing {
namespace {

// The first face of the kind in the shape.
BRepAdaptor_Surface referenceFaceOf(const TopoDS_Shape& shape, GeomAbs_SurfaceType kind) {
    for (TopExp_Explorer explorer(shape, TopAbs_FACE); explorer.More(); explorer.Next()) {
        BRepAdaptor_Surface surface(TopoDS::Face(explorer.Current()));
        if (surface.GetType() == kind) return surface;
    }
    throw std::runtime_error("no face of the kind");
}

Blend preparedFillet(const BlendSolid& solid, const EdgeId& edge, double radius) {
    const BodyTopology topology = buildBodyTopology(*solid.brep, solid.body);
    const EdgeSupport support = inspectBlendEdge(topology, edge, {}, true, true, true);
    EdgeBlendPreparation preparation;
    preparation.fillet = true;
    preparation.size = radius;
    return prepareEdgeBlend(*solid.brep, support, preparation);
}

TEST(EdgeBlendReference, ABoxEdgeFilletLiesOnTheReferenceCylinder) {
    const BoxFixture box = makeBox(27, 10.0, 10.0, 10.0);
    const BlendSolid solid{box.brep, box.body};
    const Blend fillet = preparedFillet(solid, edgeBetween(*box.brep, {0, 0, 10}, {10, 0, 10}), 2);

    const TopoDS_Shape referenceBox = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
    BRepFilletAPI_MakeFillet referenceFillet(referenceBox);
    referenceFillet.Add(2, referenceEdgeBetween(referenceBox, gp_Pnt(0, 0, 10), gp_Pnt(10, 0, 10)));
    const TopoDS_Shape rounded = referenceFillet.Shape();
    const BRepAdaptor_Surface cylinder = referenceFaceOf(rounded, GeomAbs_Cylinder);
    const gp_Cylinder reference = cylinder.Cylinder();
    EXPECT_NEAR(reference.Radius(), fillet.size, 1e-9);
    // Both axes run along x through the same point.
    for (const double t : {0.0, 5.0, 10.0}) {
        const BlendSection section = blendSection(fillet, t);
        const gp_Pnt centre(section.centre.x(), section.centre.y(), section.centre.z());
        EXPECT_LT(gp_Lin(reference.Axis()).Distance(centre), 1e-9);
        for (const geometry::Point3& contact : section.contacts)
            EXPECT_NEAR(gp_Lin(reference.Axis()).Distance(gp_Pnt(contact.x(), contact.y(), contact.z())), 2, 1e-9);
    }
    // The reference's removed volume is the exact (1 - pi/4) r^2 L.
    GProp_GProps properties;
    BRepGProp::VolumeProperties(rounded, properties);
    EXPECT_NEAR(1000 - properties.Mass(), (1 - std::numbers::pi / 4) * 4 * 10, 1e-6);
}

TEST(EdgeBlendReference, AConcaveBossFilletLiesOnTheReferenceTorus) {
    const BlendSolid boss = makeTurnedSolid({{0, 0}, {0, 20}, {2, 20}, {2, 5}, {7, 5}, {7, 0}}, 360);
    EdgeId base;
    for (const Edge& edge : boss.brep->storage.edges) {
        const geometry::AnalyticCurve& curve = *boss.brep->findCurve(edge.curve);
        if (curve.kind() == geometry::CurveKind::circular &&
            std::abs(std::get<geometry::CircularCurve>(curve.value()).radius() - 5) < 1e-9 &&
            std::abs(boss.brep->findVertex(edge.start)->position.z() - 2) < 1e-9)
            base = edge.id;
    }
    const Blend fillet = preparedFillet(boss, base, 3);

    const TopoDS_Shape plate = BRepPrimAPI_MakeCylinder(20, 2).Shape();
    const TopoDS_Shape post = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 2), gp_Dir(0, 0, 1)), 5, 5).Shape();
    const TopoDS_Shape fused = BRepAlgoAPI_Fuse(plate, post).Shape();
    TopoDS_Edge referenceBase;
    for (TopExp_Explorer explorer(fused, TopAbs_EDGE); explorer.More(); explorer.Next()) {
        BRepAdaptor_Curve curve(TopoDS::Edge(explorer.Current()));
        if (curve.GetType() == GeomAbs_Circle && std::abs(curve.Circle().Radius() - 5) < 1e-9 &&
            std::abs(curve.Circle().Location().Z() - 2) < 1e-9)
            referenceBase = TopoDS::Edge(explorer.Current());
    }
    ASSERT_FALSE(referenceBase.IsNull());
    BRepFilletAPI_MakeFillet referenceFillet(fused);
    referenceFillet.Add(3, referenceBase);
    const BRepAdaptor_Surface torus = referenceFaceOf(referenceFillet.Shape(), GeomAbs_Torus);
    EXPECT_NEAR(torus.Torus().MajorRadius(), fillet.centreRadius, 1e-9);
    EXPECT_NEAR(torus.Torus().MinorRadius(), fillet.size, 1e-9);
    EXPECT_NEAR(torus.Torus().Location().Z(), 2 + fillet.centreHeight, 1e-9);
    EXPECT_NEAR(fillet.centreRadius, 8, 1e-12);
}

}  // namespace
}  // namespace morvi::topology::testing

#endif
