// The measurement engine against the geometry reference library: volumes,
// areas and lengths of curved solids, distances between shapes, and the
// common solid of interfering bodies.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "document/features/feature_record.h"
#include "document/measurement/distance_measurement.h"
#include "document/measurement/entity_measurement.h"
#include "document/measurement/interference_check.h"
#include "document/measurement/measurement_session.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "tests/document/measurement/reference_helpers.h"
#include "tests/document/measurement/solid_model.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#endif

namespace morvi::measurement {
namespace {

using testing::bodyReference;

#ifdef MORVI_TEST_WITH_OCCT

namespace fixtures = topology::testing;
using testing::SolidModel;

double referenceVolume(const TopoDS_Shape& shape) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(shape, props);
    return props.Mass();
}

double referenceArea(const TopoDS_Shape& shape) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props);
    return props.Mass();
}

TEST(MeasurementReference, CurvedSolidsWithinTheirBounds) {
    struct Case {
        const char* name;
        fixtures::PlanarSolid solid;
        TopoDS_Shape reference;
    };
    const Case cases[] = {
        {"sphere", fixtures::makeSphereSolid(61, 5.0), BRepPrimAPI_MakeSphere(5.0).Shape()},
        {"torus", fixtures::makeTorusSolid(62, 6.0, 2.0), BRepPrimAPI_MakeTorus(6.0, 2.0).Shape()},
        {"cylinder", fixtures::makeCylinderSolid(63, 4.0, 9.0), BRepPrimAPI_MakeCylinder(4.0, 9.0).Shape()},
    };
    for (const Case& c : cases) {
        SolidModel model;
        const document::BodyId body = model.add(c.solid);
        MeasurementSession session = model.session();
        const auto measured = session.measureEntity(bodyReference(body));
        ASSERT_TRUE(measured.ok()) << c.name << ": " << measured.message;
        const BodyMeasures& b = *measured.value->bodyMeasures;
        ASSERT_TRUE(b.volumeBound) << c.name;
        EXPECT_GT(*b.volumeBound, 0.0) << c.name;
        EXPECT_LE(std::abs(*b.volume - referenceVolume(c.reference)), *b.volumeBound) << c.name;
        // Every mesh vertex lies on the surface and the chord bounds the rest,
        // so the area falls short by at most about the volume bound's share.
        EXPECT_NEAR(b.area, referenceArea(c.reference), referenceArea(c.reference) * 1e-3) << c.name;
        GProp_GProps centre;
        BRepGProp::VolumeProperties(c.reference, centre);
        const gp_Pnt g = centre.CentreOfMass();
        EXPECT_LE((*b.centreOfGravity - geometry::Point3(g.X(), g.Y(), g.Z())).length(), *b.centreBound + 1e-9)
            << c.name;
    }
}

TEST(MeasurementReference, DistanceAgainstTheReferenceExtrema) {
    SolidModel model;
    const document::BodyId sphere = model.add(fixtures::makeSphereSolid(71, 5.0));
    const document::BodyId block = model.add(fixtures::makeBlock(72, 0, 0, 0, 4, 4, 4), 7.0, -1.0, 2.0);
    const document::BodyId torus = model.add(fixtures::makeTorusSolid(73, 6.0, 2.0), 0.0, 0.0, 15.0);
    const TopoDS_Shape shapes[3] = {BRepPrimAPI_MakeSphere(5.0).Shape(),
                                    BRepPrimAPI_MakeBox(gp_Pnt(7, -1, 2), gp_Pnt(11, 3, 6)).Shape(),
                                    BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(0, 0, 15), gp::DZ()), 6.0, 2.0).Shape()};
    const document::BodyId bodies[3] = {sphere, block, torus};
    MeasurementSession session = model.session();
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            const auto d = session.measureBetween(bodyReference(bodies[i]), bodyReference(bodies[j]));
            ASSERT_TRUE(d.ok()) << d.message;
            BRepExtrema_DistShapeShape reference(shapes[i], shapes[j]);
            ASSERT_TRUE(reference.IsDone());
            const double bound = d.value->bound + 1e-7;
            EXPECT_NEAR(d.value->minimum, reference.Value(), bound) << i << " " << j;
            // Each nearest point lies on its own shape within the bound.
            for (const auto& [point, shape] : {std::pair{d.value->minimumOnA, shapes[i]}, std::pair{d.value->minimumOnB, shapes[j]}}) {
                const TopoDS_Shape vertex = BRepBuilderAPI_MakeVertex(gp_Pnt(point.x(), point.y(), point.z())).Shape();
                BRepExtrema_DistShapeShape onShape(vertex, shape);
                EXPECT_LE(onShape.Value(), bound) << i << " " << j;
            }
        }
    }
}

TEST(MeasurementReference, CommonSolidOfOverlappingBodies) {
    struct Case {
        const char* name;
        fixtures::PlanarSolid a;
        TopoDS_Shape referenceA;
        fixtures::PlanarSolid b;
        TopoDS_Shape referenceB;
    };
    const Case cases[] = {
        {"slab", fixtures::makeBlock(81, 0, 0, 0, 10, 10, 10), BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 10)).Shape(),
         fixtures::makeBlock(82, 7, 2, -3, 20, 8, 5), BRepPrimAPI_MakeBox(gp_Pnt(7, 2, -3), gp_Pnt(20, 8, 5)).Shape()},
        {"cylinder through block", fixtures::makeBlock(83, 0, -10, 2, 10, 10, 8),
         BRepPrimAPI_MakeBox(gp_Pnt(0, -10, 2), gp_Pnt(10, 10, 8)).Shape(), fixtures::makeCylinderSolid(84, 5.0, 10.0),
         BRepPrimAPI_MakeCylinder(5.0, 10.0).Shape()},
    };
    for (const Case& c : cases) {
        SolidModel model;
        const document::BodyId a = model.add(c.a);
        const document::BodyId b = model.add(c.b);
        MeasurementSession session = model.session();
        const InterferenceBudget budget{6, 4};
        const auto result = checkInterference(session, a, b, {}, &budget);
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.message;
        ASSERT_EQ(result.value->state, InterferenceState::overlapping) << c.name << ": " << result.value->note;
        const double reference = referenceVolume(BRepAlgoAPI_Common(c.referenceA, c.referenceB).Shape());
        ASSERT_TRUE(result.value->overlapVolume) << c.name << ": " << result.value->note;
        EXPECT_LE(std::abs(*result.value->overlapVolume - reference), *result.value->overlapVolumeBound + 1e-9)
            << c.name << " " << *result.value->overlapVolume << " vs " << reference;
    }
}

TEST(MeasurementReference, NestedBodyIsInsideByTheReferenceClassifier) {
    SolidModel model;
    const document::BodyId block = model.add(fixtures::makeBlock(91, 0, 0, 0, 100, 100, 100));
    const document::BodyId cube = model.add(fixtures::makeBlock(92, 0, 0, 0, 10, 10, 10), 45, 45, 45);
    BRepClass3d_SolidClassifier classifier(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(100, 100, 100)).Shape(),
                                           gp_Pnt(50, 50, 50), 1e-7);
    ASSERT_EQ(classifier.State(), TopAbs_IN);
    MeasurementSession session = model.session();
    const InterferenceBudget budget{6, 4};
    const auto result = checkInterference(session, block, cube, {}, &budget);
    ASSERT_TRUE(result.ok()) << result.message;
    // 45 mm lie between the surfaces, yet the cube is inside the block.
    EXPECT_EQ(result.value->state, InterferenceState::overlapping) << result.value->note;
    EXPECT_NEAR(*result.value->overlapVolume, 1000.0, 1e-6);
}

#endif

}  // namespace
}  // namespace morvi::measurement
