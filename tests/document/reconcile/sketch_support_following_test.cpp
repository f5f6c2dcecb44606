#include "document/reconcile/sketch_support_following.h"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>

#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;
using testing::StateBuilder;

void expectNear(const Point3& a, const Point3& b) {
    EXPECT_NEAR(a.x(), b.x(), 1e-12);
    EXPECT_NEAR(a.y(), b.y(), 1e-12);
    EXPECT_NEAR(a.z(), b.z(), 1e-12);
}

void expectNear(const Direction3& a, const Direction3& b) {
    EXPECT_NEAR(a.x(), b.x(), 1e-12);
    EXPECT_NEAR(a.y(), b.y(), 1e-12);
    EXPECT_NEAR(a.z(), b.z(), 1e-12);
}

class SketchSupportFollowingTest : public ::testing::Test {
protected:
    testing::ScopedFakeServices services;
};

TEST_F(SketchSupportFollowingTest, DatumSketchesTakeTheDatumPlacement) {
    StateBuilder b;
    const FeatureId s1 = b.addSketch();
    const AxisPlacement3 yz(Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    services.setup.datumPlacements.insert_or_assign(b.xyPlane(), yz);
    followSketchSupport(b.state, nullptr, b.sketch(s1));
    EXPECT_EQ(b.sketch(s1).frame, yz);
    services.setup.datumPlacements.clear();
    EXPECT_THROW(followSketchSupport(b.state, nullptr, b.sketch(s1)), std::invalid_argument);
}

TEST_F(SketchSupportFollowingTest, FaceSketchesMoveWithTheirFace) {
    StateBuilder b;
    const FeatureId e1 = b.addExtrude(b.addSketch(), 10.0);
    const FeatureId s2 = b.addSketch(FaceSupport{b.topFaceOf(e1)});
    b.sketch(s2).frame = AxisPlacement3(Point3(3, 4, 10), Direction3(0, 0, 1), Direction3(0, 1, 0));
    const DocumentState before = b.state;
    b.extrusion(e1).parameters.depth = 12.5;
    followSketchSupport(b.state, &before, b.sketch(s2));
    const AxisPlacement3& frame = b.sketch(s2).frame;
    expectNear(frame.origin(), Point3(3, 4, 12.5));
    expectNear(frame.axis(), Direction3(0, 0, 1));
    expectNear(frame.xDirection(), Direction3(0, 1, 0));

    // Without a reference, or when the user moved the sketch, it stays.
    const AxisPlacement3 placed = frame;
    b.extrusion(e1).parameters.depth = 20.0;
    followSketchSupport(b.state, nullptr, b.sketch(s2));
    EXPECT_EQ(b.sketch(s2).frame, placed);
    followSketchSupport(b.state, &before, b.sketch(s2));  // its frame differs from the one in `before`
    EXPECT_EQ(b.sketch(s2).frame, placed);
}

TEST_F(SketchSupportFollowingTest, CoordinateSystemSketchesFollowTheRigidMotion) {
    StateBuilder b;
    SecondaryCoordinateFeature system;
    system.header.id = FeatureId(testing::documentNamespace, 300);
    system.header.kind = FeatureKind::coordinateSystem;
    b.state.features.emplace_back(system);
    const FeatureId s1 = b.addSketch(CoordinateSystemSupport{system.header.id});
    b.sketch(s1).sketchKind = SketchKind::spatial;
    // The system stands at (2, 0, 0) turned a quarter about +Z; the sketch
    // one unit along the system's x direction.
    b.feature(system.header.id).as<SecondaryCoordinateFeature>()->placement =
        AxisPlacement3(Point3(2, 0, 0), Direction3(0, 0, 1), Direction3(0, 1, 0));
    b.sketch(s1).frame = AxisPlacement3(Point3(2, 1, 0), Direction3(0, 0, 1), Direction3(0, 1, 0));
    const DocumentState before = b.state;
    // It moves to (0, 0, 3) turned half about +Z: the sketch keeps its place
    // in the system's frame.
    b.feature(system.header.id).as<SecondaryCoordinateFeature>()->placement =
        AxisPlacement3(Point3(0, 0, 3), Direction3(0, 0, 1), Direction3(-1, 0, 0));
    followSketchSupport(b.state, &before, b.sketch(s1));
    expectNear(b.sketch(s1).frame.origin(), Point3(-1, 0, 3));
    expectNear(b.sketch(s1).frame.xDirection(), Direction3(-1, 0, 0));
    expectNear(b.sketch(s1).frame.yDirection(), Direction3(0, -1, 0));

    // A motion that carries the origin out of the finite range is refused.
    StateBuilder far;
    far.state.features.emplace_back(system);
    const FeatureId s2 = far.addSketch(CoordinateSystemSupport{system.header.id});
    far.sketch(s2).frame = AxisPlacement3(Point3(1e308, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const DocumentState farBefore = far.state;
    far.feature(system.header.id).as<SecondaryCoordinateFeature>()->placement =
        AxisPlacement3(Point3(1e308, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    try {
        followSketchSupport(far.state, &farBefore, far.sketch(s2));
        ADD_FAILURE() << "moved an origin to infinity";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Geometry coordinates must be finite");
    }
}

}  // namespace
}  // namespace morvi::document
