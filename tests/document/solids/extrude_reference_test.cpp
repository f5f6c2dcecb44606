// Extrusions compared with the reference library's prisms of the same
// profiles: volume and surface area, and validity of both.

#ifdef MORVI_TEST_WITH_OCCT

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <cmath>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <numbers>
#include <vector>

#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/extrude_loops.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::document {
namespace extrude_reference_test {

using geometry::ParameterPoint2;
using std::numbers::pi;

struct ReferenceMeasures {
    double volume;
    double area;
    bool valid;
};

ReferenceMeasures measuresOf(const TopoDS_Face& profile, double height) {
    BRepPrimAPI_MakePrism prism(profile, gp_Vec(0, 0, height));
    // The fixed Gauss rules: the adaptive ones wander on these shapes.
    GProp_GProps volume;
    BRepGProp::VolumeProperties(prism.Shape(), volume);
    GProp_GProps area;
    BRepGProp::SurfaceProperties(prism.Shape(), area);
    return {volume.Mass(), area.Mass(), BRepCheck_Analyzer(prism.Shape()).IsValid() == Standard_True};
}

TopoDS_Face faceOf(const TopoDS_Edge& closedEdge) {
    return BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(closedEdge).Wire(), true).Face();
}

// The cubic through the poles on clamped uniform knots, as the sketch's
// splines are.
Handle(Geom_BSplineCurve) clampedUniformCubic(const std::vector<ParameterPoint2>& controls) {
    const auto count = static_cast<Standard_Integer>(controls.size());
    TColgp_Array1OfPnt poles(1, count);
    for (Standard_Integer i = 0; i < count; ++i) poles.SetValue(i + 1, gp_Pnt(controls[i].u, controls[i].v, 0));
    const Standard_Integer spans = count - 3;
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger multiplicities(1, spans + 1);
    for (Standard_Integer i = 0; i <= spans; ++i) {
        knots.SetValue(i + 1, static_cast<double>(i) / spans);
        multiplicities.SetValue(i + 1, (i == 0 || i == spans) ? 4 : 1);
    }
    return new Geom_BSplineCurve(poles, knots, multiplicities, 3);
}

struct Case {
    const char* name;
    SketchFeature sketch;
    TopoDS_Face reference;
    bool circleTopology;
    // How closely the reference integrates the shape: exactly for lines and
    // circles; on the elliptical wall its area is off by about 6e-5 and on
    // spline faces both measures by up to 6e-4 (the exact values of those,
    // which ours meet to 1e-9, are in the extrusion tests).
    double volumeRelative;
    double areaRelative;
};

std::vector<Case> comparisonCases() {
    std::vector<Case> cases;
    {
        BRepBuilderAPI_MakePolygon rectangle(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 20, 0), gp_Pnt(0, 20, 0),
                                             true);
        cases.push_back({"rectangle",
                         testing::planarSketch(testing::polygonCurves(1, {{0, 0}, {10, 0}, {10, 20}, {0, 20}})),
                         BRepBuilderAPI_MakeFace(rectangle.Wire(), true).Face(), false, 1e-9, 1e-9});
    }
    const TopoDS_Face disc = faceOf(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(1, 2, 0), gp::DZ()), 3.0)).Edge());
    cases.push_back({"circle", testing::planarSketch({testing::circleCurve(1, 1, 2, 3.0)}), disc, false, 1e-9, 1e-9});
    cases.push_back(
        {"circle topology", testing::planarSketch({testing::circleCurve(1, 1, 2, 3.0)}), disc, true, 1e-9, 1e-9});
    {
        const double angle = 0.3;
        const gp_Ax2 frame(gp_Pnt(1, -1, 0), gp::DZ(), gp_Dir(std::cos(angle), std::sin(angle), 0));
        cases.push_back({"ellipse",
                         testing::planarSketch({testing::ellipseCurve(1, 1, -1, 6.0, 2.5, angle, 0, 2 * pi)}),
                         faceOf(BRepBuilderAPI_MakeEdge(gp_Elips(frame, 6.0, 2.5)).Edge()), false, 1e-9, 1e-4});
    }
    {
        const std::vector<ParameterPoint2> controls{{0, 0}, {4, -1}, {8, 1}, {9, 5}, {5, 8}, {1, 7}, {-2, 4}, {0, 0}};
        cases.push_back({"closed spline", testing::planarSketch({testing::splineCurve(1, controls)}),
                         faceOf(BRepBuilderAPI_MakeEdge(clampedUniformCubic(controls)).Edge()), false, 1e-3, 1e-3});
    }
    return cases;
}

TEST(ExtrudeReference, VolumesAndAreasMatchTheReferencePrisms) {
    const double height = 4.5;
    for (const Case& c : comparisonCases()) {
        SCOPED_TRACE(c.name);
        const SketchProfileResult profile = sketchProfile(c.sketch, {});
        ASSERT_EQ(profile.regions.size(), 1u);
        const auto brep = extrudeLoops(c.sketch, {{profile.regions[0].outer.members, true}}, 0.0, height, {}, 31,
                                       c.circleTopology, false);
        ASSERT_TRUE(brep);
        const ReferenceMeasures reference = measuresOf(c.reference, height);
        ASSERT_TRUE(reference.valid);
        EXPECT_NEAR(topology::testing::enclosedVolume(*brep), reference.volume, reference.volume * c.volumeRelative);
        EXPECT_NEAR(topology::testing::surfaceArea(*brep), reference.area, reference.area * c.areaRelative);
    }
}

// A closed cubic spline of ten controls extruded: validation's body volume
// is the profile's area (the reference's adaptive integration, to 1e-12)
// times the height, to 1e-9.
TEST(ExtrudeReference, ValidatedVolumeOfAClosedSplineExtrusionIsExact) {
    const std::vector<ParameterPoint2> controls{{0, 0},  {6, -2}, {12, 1}, {15, 7}, {11, 13},
                                                {5, 15}, {-1, 12}, {-4, 7}, {-3, 2}, {0, 0}};
    GProp_GProps area;
    BRepGProp::SurfaceProperties(faceOf(BRepBuilderAPI_MakeEdge(clampedUniformCubic(controls)).Edge()), area,
                                 1e-12);
    const double height = 5.0;
    const SketchFeature sketch = testing::planarSketch({testing::splineCurve(1, controls)});
    const SketchProfileResult profile = sketchProfile(sketch, {});
    ASSERT_EQ(profile.regions.size(), 1u);
    const auto brep =
        extrudeLoops(sketch, {{profile.regions[0].outer.members, true}}, 0.0, height, {}, 31, false, false);
    ASSERT_TRUE(brep);
    const topology::BrepValidationReport report = topology::validateBrep(*brep, {});
    ASSERT_TRUE(report.valid);
    ASSERT_EQ(report.bodyVolumes.size(), 1u);
    const double exact = std::abs(area.Mass()) * height;
    EXPECT_NEAR(report.bodyVolumes[0].volume, exact, 1e-9 * exact);
    EXPECT_NEAR(topology::testing::enclosedVolume(*brep), exact, 1e-9 * exact);
}

}  // namespace extrude_reference_test
}  // namespace morvi::document

#endif
