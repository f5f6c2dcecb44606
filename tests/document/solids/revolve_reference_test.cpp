// Revolves compared with the reference library's revolved solids of the same
// profiles: volume and surface area, and validity of both.

#ifdef MORVI_TEST_WITH_OCCT

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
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
#include <string>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/solids/rectilinear_revolve.h"
#include "document/solids/revolve_profile.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/fixtures/revolve_requests.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace revolve_reference_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::arcCurve;
using testing::lineCurve;
using testing::planarSketch;

struct ReferenceMeasures {
    double volume;
    double area;
    bool valid;
};

// The profile face turned about the model x axis (the sketch's u axis).
ReferenceMeasures revolvedMeasures(const TopoDS_Face& profile, double degrees) {
    BRepPrimAPI_MakeRevol revol(profile, gp_Ax1(gp_Pnt(0, 0, 0), gp::DX()), degrees * pi / 180.0);
    GProp_GProps volume;
    BRepGProp::VolumeProperties(revol.Shape(), volume);
    GProp_GProps area;
    BRepGProp::SurfaceProperties(revol.Shape(), area);
    return {volume.Mass(), area.Mass(), BRepCheck_Analyzer(revol.Shape()).IsValid() == Standard_True};
}

TopoDS_Face polygonFace(const std::vector<ParameterPoint2>& points) {
    BRepBuilderAPI_MakePolygon polygon;
    for (const ParameterPoint2& p : points) polygon.Add(gp_Pnt(p.u, p.v, 0));
    polygon.Close();
    return BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
}

TopoDS_Face wireFace(std::initializer_list<TopoDS_Edge> edges) {
    BRepBuilderAPI_MakeWire wire;
    for (const TopoDS_Edge& edge : edges) wire.Add(edge);
    return BRepBuilderAPI_MakeFace(wire.Wire(), true).Face();
}

gp_Pnt at(double u, double v) { return gp_Pnt(u, v, 0); }

struct Case {
    const char* name;
    SketchFeature sketch;
    TopoDS_Face reference;
    // How closely the reference integrates the shape: volumes to 1e-9
    // everywhere, areas too except on its elliptical surface of revolution
    // (off by about 3e-5) and its spline one (about 1e-10); ours meet Pappus
    // there, see the revolve tests.
    double areaRelative;
    bool rectilinear = false;
};

std::vector<Case> comparisonCases() {
    std::vector<Case> cases;
    const std::vector<ParameterPoint2> tube{{0, 1}, {5, 1}, {5, 2}, {0, 2}};
    cases.push_back(
        {"rectangle off the axis", planarSketch(testing::polygonCurves(1, tube)), polygonFace(tube), 1e-9, true});
    const std::vector<ParameterPoint2> ell{{0, 0}, {5, 0}, {5, 2}, {3, 2}, {3, 4}, {0, 4}};
    cases.push_back({"L shape", planarSketch(testing::polygonCurves(1, ell)), polygonFace(ell), 1e-9, true});
    const std::vector<ParameterPoint2> cone{{0, 0}, {5, 0}, {5, 2}};
    cases.push_back({"cone apex", planarSketch(testing::polygonCurves(1, cone)), polygonFace(cone), 1e-9});
    const std::vector<ParameterPoint2> frustum{{0, 0}, {5, 0}, {5, 2}, {0, 3}};
    cases.push_back({"frustum", planarSketch(testing::polygonCurves(1, frustum)), polygonFace(frustum), 1e-9});
    {
        const gp_Circ circle(gp_Ax2(gp_Pnt(0, 0, 0), gp::DZ()), 2.0);
        cases.push_back({"half disc", planarSketch({lineCurve(1, -2, 0, 2, 0), arcCurve(2, 0, 0, 2, 0, pi)}),
                         wireFace({BRepBuilderAPI_MakeEdge(at(-2, 0), at(2, 0)).Edge(),
                                   BRepBuilderAPI_MakeEdge(circle, at(2, 0), at(-2, 0)).Edge()}),
                         1e-9});
    }
    cases.push_back({"torus", planarSketch({testing::circleCurve(1, 0, 5, 1)}),
                     wireFace({BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(at(0, 5), gp::DZ()), 1.0)).Edge()}), 1e-9});
    {
        const double start = std::atan2(1.5, 2.0);
        const gp_Circ circle(gp_Ax2(at(2, 1.5), gp::DZ()), 2.5);
        cases.push_back({"barrel",
                         planarSketch({lineCurve(1, 0, 0, 4, 0), lineCurve(2, 4, 0, 4, 3),
                                       arcCurve(3, 2, 1.5, 2.5, start, pi - 2 * start), lineCurve(4, 0, 3, 0, 0)}),
                         wireFace({BRepBuilderAPI_MakeEdge(at(0, 0), at(4, 0)).Edge(),
                                   BRepBuilderAPI_MakeEdge(at(4, 0), at(4, 3)).Edge(),
                                   BRepBuilderAPI_MakeEdge(circle, at(4, 3), at(0, 3)).Edge(),
                                   BRepBuilderAPI_MakeEdge(at(0, 3), at(0, 0)).Edge()}),
                         1e-9});
    }
    {
        const double angle = 0.3;
        const gp_Ax2 frame(at(3, 4), gp::DZ(), gp_Dir(std::cos(angle), std::sin(angle), 0));
        cases.push_back({"ellipse", planarSketch({testing::ellipseCurve(1, 3, 4, 2, 1, angle, 0, 2 * pi)}),
                         wireFace({BRepBuilderAPI_MakeEdge(gp_Elips(frame, 2, 1)).Edge()}), 1e-4});
    }
    {
        const std::vector<ParameterPoint2> controls{{6, 1}, {5, 3}, {3, 4}, {1, 2}, {0, 1}};
        TColgp_Array1OfPnt poles(1, 5);
        for (int i = 0; i < 5; ++i) poles.SetValue(i + 1, at(controls[i].u, controls[i].v));
        TColStd_Array1OfReal knots(1, 3);
        TColStd_Array1OfInteger multiplicities(1, 3);
        const double values[3] = {0.0, 0.5, 1.0};
        const int counts[3] = {4, 1, 4};
        for (int i = 0; i < 3; ++i) {
            knots.SetValue(i + 1, values[i]);
            multiplicities.SetValue(i + 1, counts[i]);
        }
        Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, multiplicities, 3);
        cases.push_back(
            {"spline cap",
             planarSketch({lineCurve(1, 0, 0, 6, 0), lineCurve(2, 6, 0, 6, 1), testing::splineCurve(3, controls),
                           lineCurve(4, 0, 1, 0, 0)}),
             wireFace({BRepBuilderAPI_MakeEdge(at(0, 0), at(6, 0)).Edge(),
                       BRepBuilderAPI_MakeEdge(at(6, 0), at(6, 1)).Edge(), BRepBuilderAPI_MakeEdge(curve).Edge(),
                       BRepBuilderAPI_MakeEdge(at(0, 1), at(0, 0)).Edge()}),
             1e-8});
    }
    return cases;
}

TEST(RevolveReference, VolumesAndAreasMatchTheReferenceRevolutions) {
    for (const Case& c : comparisonCases()) {
        for (const double degrees : {360.0, 90.0, 250.0}) {
            for (const std::uint32_t version : {2u, 3u, 8u, 25u}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(degrees) + " degrees, version " +
                             std::to_string(version));
                const ReferenceMeasures reference = revolvedMeasures(c.reference, degrees);
                ASSERT_TRUE(reference.valid);
                const ExtrusionParameters parameters = testing::revolveParameters(c.sketch, degrees);
                const auto brep =
                    revolveSketchProfile(c.sketch, parameters, {}, 44, revolveSwitchesOfEvaluator(version));
                ASSERT_TRUE(brep);
                // A rectilinear profile is a union of bands whose faces the
                // extrusion measures follow; the others fill their domains.
                const double volume = c.rectilinear ? topology::testing::enclosedVolume(*brep)
                                                    : topology::testing::enclosedVolumeOverDomains(*brep);
                const double area = c.rectilinear ? topology::testing::surfaceArea(*brep)
                                                  : topology::testing::surfaceAreaOverDomains(*brep);
                EXPECT_NEAR(volume, reference.volume, reference.volume * 1e-9);
                EXPECT_NEAR(area, reference.area, reference.area * c.areaRelative);
            }
        }
    }
}

}  // namespace revolve_reference_test
}  // namespace morvi::document

#endif
