#include "document/surface_operations/draft_neutral_plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <variant>

#include "document/bodies/brep_body_record.h"
#include "document/features/body_operation_features.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/state_builder.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"

namespace morvi::topology {
namespace draft_neutral_plane_test {

using document::BodyOperationPlane;
using document::testing::failureText;
using geometry::Direction3;
using geometry::Point3;

constexpr std::uint64_t kDocument = document::testing::documentNamespace;

// The face of the B-rep whose plane has this outward normal (surface axis
// with the face's sense), or none.
FaceId faceWithNormal(const Brep& brep, double nx, double ny, double nz) {
    for (const Face& face : brep.storage.faces) {
        const auto* plane = std::get_if<geometry::PlanarSurface>(&brep.findSurface(face.surface)->value());
        if (plane == nullptr) continue;
        const Direction3& axis = plane->placement().axis();
        const double s = face.sameSense ? 1.0 : -1.0;
        if (s * axis.x() == nx && s * axis.y() == ny && s * axis.z() == nz) return face.id;
    }
    return FaceId();
}

// A body record publishing every face of the B-rep as document face (5, 100 + i).
document::BrepBodyRecord recordOf(const Brep& brep) {
    document::BrepBodyRecord record;
    record.id = document::BodyId(kDocument, 50);
    record.brepBody = brep.storage.bodies.front().id;
    std::uint64_t next = 100;
    for (const Face& face : brep.storage.faces) {
        record.faces.push_back({document::FaceId(kDocument, next++), record.id, face.id, {}});
    }
    return record;
}

BodyOperationPlane faceReference(const document::BrepBodyRecord& record, const FaceId& face) {
    for (const auto& entry : record.faces) {
        if (entry.brepFace == face) {
            return {BodyOperationPlane::Kind::face, document::EntityId(kDocument, entry.documentFace.value())};
        }
    }
    return {BodyOperationPlane::Kind::face, document::EntityId(kDocument, 1)};
}

void expectPlane(const NeutralPlane& plane, Point3 point, double nx, double ny, double nz) {
    EXPECT_NEAR(plane.point.x(), point.x(), 1e-12);
    EXPECT_NEAR(plane.point.y(), point.y(), 1e-12);
    EXPECT_NEAR(plane.point.z(), point.z(), 1e-12);
    EXPECT_NEAR(plane.normal.x(), nx, 1e-12);
    EXPECT_NEAR(plane.normal.y(), ny, 1e-12);
    EXPECT_NEAR(plane.normal.z(), nz, 1e-12);
    EXPECT_NEAR(plane.normal.length(), 1.0, 1e-15);
}

TEST(DraftNeutralPlaneTest, ADatumPlaneGivesItsOriginAndNormal) {
    document::testing::ScopedFakeServices services;
    document::testing::StateBuilder builder;
    const document::EntityId datum(kDocument, 960);
    services.setup.datumPlacements.emplace(
        datum, geometry::AxisPlacement3(Point3(1, 2, 3), Direction3(0, 1, 0), Direction3(0, 0, 1)));
    const testing::PlanarSolid block = testing::makeBlock(77, 0, 0, 0, 4, 3, 2);
    const SolidUnionOperand target = testing::operandOf(block, 31);
    const auto record = recordOf(*block.brep);
    expectPlane(draftNeutralPlane(builder.state, {BodyOperationPlane::Kind::datumPlane, datum}, target, record),
                Point3(1, 2, 3), 0, 1, 0);
    EXPECT_EQ(failureText([&] {
                  (void)draftNeutralPlane(builder.state,
                                          {BodyOperationPlane::Kind::datumPlane, document::EntityId(kDocument, 961)},
                                          target, record);
              }),
              "face_draft_neutral_missing: Sketch datum support is missing");
}

TEST(DraftNeutralPlaneTest, APlanarFaceGivesItsOutwardNormalWhereTheBodyIsPlaced) {
    document::testing::StateBuilder builder;
    const testing::PlanarSolid block = testing::makeBlock(77, 0, 0, 0, 4, 3, 2);
    const auto record = recordOf(*block.brep);
    const FaceId top = faceWithNormal(*block.brep, 0, 0, 1);
    const FaceId side = faceWithNormal(*block.brep, 1, 0, 0);
    ASSERT_TRUE(top.isValid() && side.isValid());

    // Turned a quarter about z, then lifted by 10: the side x = 4 faces +y.
    const geometry::Transform3 placement =
        testing::translation(0, 0, 10) * testing::rotationZ(std::numbers::pi / 2);
    const SolidUnionOperand placed = testing::operandOf(block, 31, placement);
    const NeutralPlane topPlane = draftNeutralPlane(builder.state, faceReference(record, top), placed, record);
    EXPECT_NEAR(topPlane.point.z(), 12.0, 1e-12);
    expectPlane(topPlane, topPlane.point, 0, 0, 1);
    const NeutralPlane sidePlane = draftNeutralPlane(builder.state, faceReference(record, side), placed, record);
    EXPECT_NEAR(sidePlane.point.y(), 4.0, 1e-12);
    expectPlane(sidePlane, sidePlane.point, 0, 1, 0);

    // The same top face stored with the opposite sense: its normal turns.
    BrepStorage flipped = block.brep->storage;
    for (Face& face : flipped.faces) {
        if (face.id == top) face.sameSense = !face.sameSense;
    }
    const SolidUnionOperand reversed{{1, 31}, makeBrep(std::move(flipped)), block.body};
    const NeutralPlane turned = draftNeutralPlane(builder.state, faceReference(record, top), reversed, record);
    EXPECT_NEAR(turned.point.z(), 2.0, 1e-12);
    expectPlane(turned, turned.point, 0, 0, -1);
}

TEST(DraftNeutralPlaneTest, RefusesFacesThatAreNotPlanarFacesOfTheTarget) {
    document::testing::StateBuilder builder;
    const testing::PlanarSolid cylinder = testing::makeCylinderSolid(78, 2.0, 5.0);
    const SolidUnionOperand target = testing::operandOf(cylinder, 31);
    const auto record = recordOf(*cylinder.brep);
    FaceId band;
    for (const Face& face : cylinder.brep->storage.faces) {
        if (cylinder.brep->findSurface(face.surface)->kind() == geometry::SurfaceKind::cylindrical) band = face.id;
    }
    ASSERT_TRUE(band.isValid());
    auto stale = record;
    stale.faces.front().brepFace = FaceId(78, 999999);
    const std::string refusal = "face_draft_neutral_face: the neutral face must be a planar face of the target body";
    const BodyOperationPlane unknown{BodyOperationPlane::Kind::face, document::EntityId(kDocument, 4)};
    EXPECT_EQ(failureText([&] { (void)draftNeutralPlane(builder.state, faceReference(record, band), target, record); }),
              refusal);
    EXPECT_EQ(failureText([&] { (void)draftNeutralPlane(builder.state, unknown, target, record); }), refusal);
    EXPECT_EQ(failureText([&] {
                  (void)draftNeutralPlane(builder.state, faceReference(record, stale.faces.front().brepFace), target,
                                          stale);
              }),
              refusal);
}

}  // namespace draft_neutral_plane_test
}  // namespace morvi::topology
