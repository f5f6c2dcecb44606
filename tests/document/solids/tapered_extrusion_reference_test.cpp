// Tapered extrusions compared with the reference library's draft of the
// straight prism of the same profile: the prism's side faces drafted about
// the sketch plane by the taper angle give the same solid, whose volume the
// reference measures on its own.

#ifdef MORVI_TEST_WITH_OCCT

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_DraftAngle.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <cmath>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <numbers>
#include <vector>

#include "document/sketch/sketch_feature.h"
#include "document/solids/tapered_extrusion.h"
#include "tests/document/fixtures/profile_region_loops.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace tapered_extrusion_reference_test {

using std::numbers::pi;

// The profile as the reference's edges: lines, and arcs through three points.
class ReferenceWire {
public:
    ReferenceWire& line(double x0, double y0, double x1, double y1) {
        wire_.Add(BRepBuilderAPI_MakeEdge(gp_Pnt(x0, y0, 0), gp_Pnt(x1, y1, 0)).Edge());
        return *this;
    }
    ReferenceWire& arc(double cx, double cy, double r, double start, double sweep) {
        const auto at = [&](double a) { return gp_Pnt(cx + r * std::cos(a), cy + r * std::sin(a), 0); };
        wire_.Add(
            BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(at(start), at(start + sweep / 2), at(start + sweep)).Value())
                .Edge());
        return *this;
    }
    ReferenceWire& circle(double cx, double cy, double r) {
        wire_.Add(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(cx, cy, 0), gp::DZ()), r)).Edge());
        return *this;
    }
    [[nodiscard]] TopoDS_Wire wire() { return wire_.Wire(); }
    [[nodiscard]] TopoDS_Face face() { return BRepBuilderAPI_MakeFace(wire_.Wire(), true).Face(); }

private:
    BRepBuilderAPI_MakeWire wire_;
};

struct ReferenceSolid {
    double volume = 0;
    bool valid = false;
};

// The prism of the face from 0 to `height`, every face but the two caps
// drafted about the sketch plane so that the solid narrows upward.
ReferenceSolid draftedPrism(const TopoDS_Face& profile, double height, double degrees) {
    const TopoDS_Shape prism = BRepPrimAPI_MakePrism(profile, gp_Vec(0, 0, height)).Shape();
    BRepOffsetAPI_DraftAngle draft(prism);
    for (TopExp_Explorer faces(prism, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Face& face = TopoDS::Face(faces.Current());
        const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face));
        if (!plane.IsNull() && plane->Axis().Direction().IsParallel(gp::DZ(), 1e-12)) continue;
        draft.Add(face, gp::DZ(), degrees * pi / 180, gp_Pln(gp::XOY()));
        if (!draft.AddDone()) return {};
    }
    draft.Build();
    if (!draft.IsDone()) return {};
    GProp_GProps volume;
    BRepGProp::VolumeProperties(draft.Shape(), volume);
    return {volume.Mass(), BRepCheck_Analyzer(draft.Shape()).IsValid() == Standard_True};
}

struct Case {
    const char* name;
    SketchFeature sketch;
    TopoDS_Face reference;
    double degrees;
};

std::vector<Case> comparisonCases() {
    using testing::arcCurve;
    using testing::circleCurve;
    using testing::lineCurve;
    using testing::planarSketch;
    std::vector<Case> cases;
    cases.push_back({"square", planarSketch(testing::polygonCurves(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}})),
                     ReferenceWire().line(0, 0, 10, 0).line(10, 0, 10, 10).line(10, 10, 0, 10).line(0, 10, 0, 0).face(),
                     6});
    cases.push_back({"circle", planarSketch({circleCurve(1, 1, 2, 5)}), ReferenceWire().circle(1, 2, 5).face(), 10});
    cases.push_back({"slot",
                     planarSketch({lineCurve(1, 0, -2, 10, -2), arcCurve(2, 10, 0, 2, -pi / 2, pi),
                                   lineCurve(3, 10, 2, 0, 2), arcCurve(4, 0, 0, 2, pi / 2, pi)}),
                     ReferenceWire()
                         .line(0, -2, 10, -2)
                         .arc(10, 0, 2, -pi / 2, pi)
                         .line(10, 2, 0, 2)
                         .arc(0, 0, 2, pi / 2, pi)
                         .face(),
                     8});
    cases.push_back({"half disc", planarSketch({lineCurve(1, -5, 0, 5, 0), arcCurve(2, 0, 0, 5, 0, pi)}),
                     ReferenceWire().line(-5, 0, 5, 0).arc(0, 0, 5, 0, pi).face(), 20});
    cases.push_back({"quarter rounded corner",
                     planarSketch({lineCurve(1, 0, 0, 8, 0), lineCurve(2, 8, 0, 8, 5), arcCurve(3, 5, 5, 3, 0, pi / 2),
                                   lineCurve(4, 5, 8, 0, 8), lineCurve(5, 0, 8, 0, 0)}),
                     ReferenceWire()
                         .line(0, 0, 8, 0)
                         .line(8, 0, 8, 5)
                         .arc(5, 5, 3, 0, pi / 2)
                         .line(5, 8, 0, 8)
                         .line(0, 8, 0, 0)
                         .face(),
                     12});
    cases.push_back(
        {"three-quarter disc",
         planarSketch({arcCurve(1, 0, 0, 5, 0, 1.5 * pi), lineCurve(2, 0, -5, 0, 0), lineCurve(3, 0, 0, 5, 0)}),
         ReferenceWire().arc(0, 0, 5, 0, 1.5 * pi).line(0, -5, 0, 0).line(0, 0, 5, 0).face(), 15});
    {
        std::vector<SketchEntity> curves = testing::polygonCurves(1, {{0, 0}, {20, 0}, {20, 12}, {0, 12}});
        curves.push_back(circleCurve(5, 8, 6, 3));
        TopoDS_Face plate =
            ReferenceWire().line(0, 0, 20, 0).line(20, 0, 20, 12).line(20, 12, 0, 12).line(0, 12, 0, 0).face();
        BRepBuilderAPI_MakeFace holed(plate);
        holed.Add(TopoDS::Wire(
            BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(8, 6, 0), -gp::DZ()), 3)).Edge())
                .Wire()));
        cases.push_back({"plate with a hole", planarSketch(curves), holed.Face(), 7});
    }
    {
        // A half-disc hole: its corners, where the hole's walls lean away
        // from the material, are conics on a clockwise arc.
        std::vector<SketchEntity> curves = testing::polygonCurves(1, {{-10, -8}, {10, -8}, {10, 10}, {-10, 10}});
        curves.push_back(lineCurve(5, -5, 0, 5, 0));
        curves.push_back(arcCurve(6, 0, 0, 5, 0, pi));
        TopoDS_Face plate = ReferenceWire()
                                .line(-10, -8, 10, -8)
                                .line(10, -8, 10, 10)
                                .line(10, 10, -10, 10)
                                .line(-10, 10, -10, -8)
                                .face();
        BRepBuilderAPI_MakeFace holed(plate);
        TopoDS_Wire hole = ReferenceWire().arc(0, 0, 5, pi, -pi).line(5, 0, -5, 0).wire();
        holed.Add(hole);
        cases.push_back({"plate with a half-disc hole", planarSketch(curves), holed.Face(), 9});
    }
    return cases;
}

TEST(TaperedExtrusionReference, VolumesMatchTheDraftedPrisms) {
    const double height = 6;
    for (const Case& c : comparisonCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<ExtrusionRegionLoops> regions = testing::profileRegionLoops(c.sketch);
        ASSERT_EQ(regions.size(), 1u);
        const auto brep = taperedExtrusion(c.sketch, regions, 0, height, c.degrees, {}, 53);
        ASSERT_TRUE(brep);
        const ReferenceSolid reference = draftedPrism(c.reference, height, c.degrees);
        ASSERT_TRUE(reference.valid);
        EXPECT_NEAR(topology::testing::planeAndConeVolume(*brep), reference.volume, reference.volume * 1e-9);
    }
}

}  // namespace tapered_extrusion_reference_test
}  // namespace morvi::document

#endif
