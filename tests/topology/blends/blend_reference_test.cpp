// Freeform fillets and chamfers against the reference library's: the same
// edges of a box and a disc filleted or chamfered there, and both results
// compared in the same section planes and by projection onto each other.

#include <gtest/gtest.h>

#ifdef MORVI_TEST_WITH_OCCT

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepFilletAPI_MakeChamfer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Plane.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Law_Function.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/topology/blends/freeform_fixtures.h"
#include "topology/blends/freeform_blend.h"
#include "topology/blends/freeform_fit.h"

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::FreeformBlend;
using geometry::Point3;

gp_Pnt referencePoint(const Point3& p) { return {p.x(), p.y(), p.z()}; }
Point3 ourPoint(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }

// The box x in [-10, 0], y in [-10, 0], z in [0, 10]: its edge on the z
// axis is the block edge of the fixtures.
TopoDS_Shape blockBox() { return BRepPrimAPI_MakeBox(gp_Pnt(-10, -10, 0), gp_Pnt(0, 0, 10)).Shape(); }

TopoDS_Edge boxEdgeThrough(const TopoDS_Shape& shape, const gp_Pnt& a, const gp_Pnt& b) {
    for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(it.Current());
        const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(edge));
        const gp_Pnt q = BRep_Tool::Pnt(TopExp::LastVertex(edge));
        if ((p.Distance(a) < 1e-9 && q.Distance(b) < 1e-9) || (p.Distance(b) < 1e-9 && q.Distance(a) < 1e-9))
            return edge;
    }
    return {};
}

TopoDS_Face faceWithNormal(const TopoDS_Shape& shape, const gp_Pnt& on, const gp_Dir& normal) {
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
        const TopoDS_Face face = TopoDS::Face(it.Current());
        GeomAPI_ProjectPointOnSurf projection(on, BRep_Tool::Surface(face));
        if (projection.NbPoints() == 0 || projection.LowerDistance() > 1e-9) continue;
        double u = 0, v = 0;
        projection.LowerDistanceParameters(u, v);
        gp_Vec du, dv;
        gp_Pnt p;
        BRep_Tool::Surface(face)->D1(u, v, p, du, dv);
        if (std::abs(gp_Dir(du.Crossed(dv)).Dot(normal)) > 1 - 1e-9) return face;
    }
    return {};
}

// Every point of the blend lies on the reference's blend face.
void expectOnReferenceFace(const FreeformBlend& blend, const TopoDS_Face& face, double tolerance) {
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    for (int i = 0; i <= 32; ++i) {
        const double u = blend.breaks.front() + (blend.breaks.back() - blend.breaks.front()) * i / 32;
        for (const double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            GeomAPI_ProjectPointOnSurf projection(referencePoint(blend.pointAt(u, v)), surface);
            ASSERT_GT(projection.NbPoints(), 0);
            EXPECT_LT(projection.LowerDistance(), tolerance) << u << " " << v;
        }
    }
}

// The distance from p to the blend's section at u: a scan across it, then
// golden-section steps around the nearest sample.
double distanceToSection(const FreeformBlend& blend, double u, const Point3& p) {
    const auto gapAt = [&](double v) { return separation(blend.pointAt(u, v), p); };
    int best = 0;
    for (int j = 1; j <= 400; ++j)
        if (gapAt(j / 400.0) < gapAt(best / 400.0)) best = j;
    double lo = std::max(0.0, (best - 1) / 400.0);
    double hi = std::min(1.0, (best + 1) / 400.0);
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    for (int step = 0; step < 80; ++step) {
        const double a = hi - ratio * (hi - lo);
        const double b = lo + ratio * (hi - lo);
        if (gapAt(a) < gapAt(b)) {
            hi = b;
        } else {
            lo = a;
        }
    }
    return gapAt((lo + hi) / 2);
}

// The reference's face cut by the plane z = level: every point of the cut
// lies on the blend's section there.
void expectSectionsAgree(const FreeformBlend& blend, const TopoDS_Face& face, double level, double tolerance) {
    BRepAlgoAPI_Section cut(face, gp_Pln(gp_Pnt(0, 0, level), gp_Dir(0, 0, 1)));
    ASSERT_TRUE(cut.IsDone());
    int samples = 0;
    for (TopExp_Explorer it(cut.Shape(), TopAbs_EDGE); it.More(); it.Next()) {
        const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
        for (int i = 0; i <= 20; ++i) {
            const Point3 p = ourPoint(curve.Value(curve.FirstParameter() +
                                                  (curve.LastParameter() - curve.FirstParameter()) * i / 20));
            EXPECT_LT(distanceToSection(blend, level, p), tolerance) << level;
            ++samples;
        }
    }
    EXPECT_GT(samples, 0);
}

// The one face of a filleted box or disc that is not on a plane.
TopoDS_Face curvedFaceOf(const TopoDS_Shape& shape) {
    TopoDS_Face face;
    for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next())
        if (BRep_Tool::Surface(TopoDS::Face(it.Current()))->DynamicType() != STANDARD_TYPE(Geom_Plane))
            face = TopoDS::Face(it.Current());
    return face;
}

TopoDS_Face generatedFace(BRepFilletAPI_LocalOperation& maker, const TopoDS_Edge& edge) {
    const TopTools_ListOfShape& faces = maker.Generated(edge);
    if (faces.IsEmpty()) return {};
    return TopoDS::Face(faces.First());
}

TEST(BlendReference, BoxFilletsAndChamfersAgreeWithTheReferences) {
    const TopoDS_Shape box = blockBox();
    const TopoDS_Edge edge = boxEdgeThrough(box, gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 10));
    ASSERT_FALSE(edge.IsNull());

    BlendedEdge fillet = blockEdge(true, 2);
    const FreeformBlend ours = edge_blend_detail::fitFreeformBlend(fillet.setup, fillet.guide, {0, 10});
    BRepFilletAPI_MakeFillet filleted(box);
    filleted.Add(2, edge);
    filleted.Build();
    ASSERT_TRUE(filleted.IsDone());
    const TopoDS_Face face = curvedFaceOf(filleted.Shape());
    ASSERT_FALSE(face.IsNull());
    expectOnReferenceFace(ours, face, fillet.setup.tolerance);
    for (const double level : {1.0, 5.0, 9.0}) expectSectionsAgree(ours, face, level, fillet.setup.tolerance);

    BlendedEdge chamfer = blockEdge(false, 3);
    const FreeformBlend cut = edge_blend_detail::fitFreeformBlend(chamfer.setup, chamfer.guide, {0, 10});
    BRepFilletAPI_MakeChamfer chamfered(box);
    chamfered.Add(3, edge);
    chamfered.Build();
    ASSERT_TRUE(chamfered.IsDone());
    const TopoDS_Face bevel = generatedFace(chamfered, edge);
    ASSERT_FALSE(bevel.IsNull());
    expectOnReferenceFace(cut, bevel, chamfer.setup.tolerance);
    for (const double level : {2.0, 7.0}) expectSectionsAgree(cut, bevel, level, chamfer.setup.tolerance);
}

TEST(BlendReference, DistanceAngleChamfersAgreeWithTheReference) {
    const TopoDS_Shape box = blockBox();
    const TopoDS_Edge edge = boxEdgeThrough(box, gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 10));
    const TopoDS_Face top = faceWithNormal(box, gp_Pnt(-5, 0, 5), gp_Dir(0, 1, 0));
    ASSERT_FALSE(top.IsNull());
    const double angle = 0.6;
    BlendedEdge chamfer = blockEdge(false, 2);
    chamfer.setup.chamferFace = 0;
    chamfer.setup.chamferAngle = angle;
    const FreeformBlend ours = edge_blend_detail::fitFreeformBlend(chamfer.setup, chamfer.guide, {0, 10});
    // Measured on the top face, the other end follows from the angle.
    EXPECT_LT(separation(ours.railPoint(0, 4), Point3(-2, 0, 4)), 1e-9);
    EXPECT_LT(separation(ours.railPoint(1, 4), Point3(0, -2 * std::tan(angle), 4)), 1e-9);
    BRepFilletAPI_MakeChamfer chamfered(box);
    chamfered.AddDA(2, angle, edge, top);
    chamfered.Build();
    ASSERT_TRUE(chamfered.IsDone());
    const TopoDS_Face bevel = generatedFace(chamfered, edge);
    ASSERT_FALSE(bevel.IsNull());
    expectOnReferenceFace(ours, bevel, chamfer.setup.tolerance);
}

TEST(BlendReference, VariableFilletsAgreeWithTheReferenceLaw) {
    const TopoDS_Shape box = blockBox();
    const TopoDS_Edge edge = boxEdgeThrough(box, gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 10));
    BRepFilletAPI_MakeFillet filleted(box);
    TColgp_Array1OfPnt2d law(1, 3);
    law.SetValue(1, gp_Pnt2d(0, 1.5));
    law.SetValue(2, gp_Pnt2d(0.5, 2.5));
    law.SetValue(3, gp_Pnt2d(1, 2));
    filleted.Add(edge);
    filleted.SetRadius(law, 1, 1);
    filleted.Build();
    ASSERT_TRUE(filleted.IsDone());
    const Handle(Law_Function) radius = filleted.GetLaw(1, edge);
    ASSERT_FALSE(radius.IsNull());

    // The same law read at the same edge points: the law's parameter is the
    // edge curve's, which is the distance from its first vertex.
    double first = 0, last = 0;
    (void)BRep_Tool::Curve(edge, first, last);
    const bool fromBottom = BRep_Tool::Pnt(TopExp::FirstVertex(edge)).Z() < 5;
    BlendedEdge fillet = blockEdge(true, 2);
    fillet.setup.sizeLaw = [&](double z) { return radius->Value(first + (fromBottom ? z : 10 - z)); };
    const FreeformBlend ours = edge_blend_detail::fitFreeformBlend(fillet.setup, fillet.guide, {0, 10});
    const TopoDS_Face face = curvedFaceOf(filleted.Shape());
    ASSERT_FALSE(face.IsNull());
    for (const double level : {1.0, 3.0, 5.0, 8.0})
        expectSectionsAgree(ours, face, level, fillet.setup.tolerance);
}

TEST(BlendReference, DiscRimFilletsLieOnTheReferenceTorus) {
    const TopoDS_Shape disc = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -10), gp_Dir(0, 0, 1)), 10, 10).Shape();
    TopoDS_Edge rim;
    for (TopExp_Explorer it(disc, TopAbs_EDGE); it.More(); it.Next()) {
        const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
        if (curve.GetType() == GeomAbs_Circle && std::abs(curve.Value(curve.FirstParameter()).Z()) < 1e-9)
            rim = TopoDS::Edge(it.Current());
    }
    ASSERT_FALSE(rim.IsNull());
    BRepFilletAPI_MakeFillet filleted(disc);
    filleted.Add(2, rim);
    filleted.Build();
    ASSERT_TRUE(filleted.IsDone());
    const TopoDS_Face face = curvedFaceOf(filleted.Shape());
    ASSERT_FALSE(face.IsNull());
    ASSERT_EQ(BRep_Tool::Surface(face)->DynamicType(), STANDARD_TYPE(Geom_ToroidalSurface));
    BlendedEdge rimEdge = discRim(true, 2);
    const FreeformBlend ours = edge_blend_detail::fitFreeformBlend(rimEdge.setup, rimEdge.guide, rimEdge.guide.parameters);
    expectOnReferenceFace(ours, face, rimEdge.setup.tolerance);
}

}  // namespace
}  // namespace morvi::topology::testing

#endif
