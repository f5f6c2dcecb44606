// Our meshes of the primitive solids beside the reference library's mesher
// at the same deflection and angle: both enclose volumes within chord x
// area of the closed forms, and ours needs no more than a few times its
// triangles for that.

#include <gtest/gtest.h>

#include "display/tessellation/body_tessellation.h"
#include "tests/display/display_test_support.h"
#include "tests/display/tessellation/mesh_checks.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/brep/brep.h"

#if MORVI_TEST_WITH_OCCT
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#endif

namespace morvi::display {
namespace {

#if MORVI_TEST_WITH_OCCT
struct ReferenceMesh {
    std::size_t triangles = 0;
    double volume = 0.0;
};

ReferenceMesh referenceMesh(const TopoDS_Shape& shape, const TessellationTolerances& tolerances) {
    BRepMesh_IncrementalMesh mesher(shape, tolerances.chord, false, tolerances.normalAngle);
    ReferenceMesh result;
    for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Face& face = TopoDS::Face(faces.Current());
        TopLoc_Location location;
        const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
        if (triangulation.IsNull()) continue;
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (Standard_Integer k = 1; k <= triangulation->NbTriangles(); ++k) {
            Standard_Integer a, b, c;
            triangulation->Triangle(k).Get(a, b, c);
            if (reversed) std::swap(b, c);
            const gp_Pnt pa = triangulation->Node(a).Transformed(location.Transformation());
            const gp_Pnt pb = triangulation->Node(b).Transformed(location.Transformation());
            const gp_Pnt pc = triangulation->Node(c).Transformed(location.Transformation());
            result.volume += gp_Vec(pa.XYZ()).Dot(gp_Vec(pb.XYZ()).Crossed(gp_Vec(pc.XYZ()))) / 6.0;
            ++result.triangles;
        }
    }
    return result;
}
#endif

TEST(ReferenceMesherTest, PrimitivesMatchTheReferenceWithinChordTimesArea) {
#if MORVI_TEST_WITH_OCCT
    namespace fixtures = topology::testing;
    const double kPi = testing::kPi;
    struct Case {
        const char* name;
        fixtures::PlanarSolid ours;
        TopoDS_Shape reference;
        double volume;
        double area;
    };
    const Case cases[] = {
        {"sphere", fixtures::makeSphereSolid(61, 5.0), BRepPrimAPI_MakeSphere(5.0).Shape(), 4.0 / 3.0 * kPi * 125.0,
         4 * kPi * 25.0},
        {"torus", fixtures::makeTorusSolid(62, 6.0, 2.0), BRepPrimAPI_MakeTorus(6.0, 2.0).Shape(),
         2 * kPi * kPi * 6.0 * 4.0, 4 * kPi * kPi * 12.0},
        {"cylinder", fixtures::makeCylinderSolid(63, 4.0, 9.0), BRepPrimAPI_MakeCylinder(4.0, 9.0).Shape(),
         kPi * 16.0 * 9.0, 2 * kPi * 4.0 * 9.0 + 2 * kPi * 16.0},
    };
    for (const TessellationTolerances tolerances : {TessellationTolerances{0.05, 0.5}, TessellationTolerances{0.005, 0.2}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const DisplayMesh ours = tessellateBrep(*c.ours.brep, tolerances, {}).at(0);
            const ReferenceMesh reference = referenceMesh(c.reference, tolerances);
            const double bound = tolerances.chord * c.area;
            EXPECT_NEAR(testing::meshVolume(ours), c.volume, bound);
            EXPECT_NEAR(reference.volume, c.volume, bound);
            EXPECT_LE(static_cast<double>(ours.triangles.size()), 4.0 * static_cast<double>(reference.triangles));
        }
    }
#else
    GTEST_SKIP() << "the reference library is not installed";
#endif
}

}  // namespace
}  // namespace morvi::display
