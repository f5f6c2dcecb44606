// What the later phases ask the contact stages: which contact keeps a
// region, which pairs are already accounted for, which edges lie embedded in
// a plane, which curves only run along contact edges, and which failed pairs
// are proven apart. Each answer is checked against the exact construction.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "geometry/curves/bspline_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/paths/intersection_path_records.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "tests/topology/boolean/freeform/contact_fixtures.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;
using namespace testing;

const Vector3 predicateUp(0, 0, 1);
const Vector3 predicateDown(0, 0, -1);

// (u, v) of a point on a cylindrical face, u moved by `turns` whole turns.
ParameterPoint2 contactCylinderUV(const Engine& engine, std::size_t face, const Point3& p, double turns = 0) {
    const auto& cylinder = std::get<geometry::CylindricalSurface>(engine.faceSurface(face)->value());
    return ParameterPoint2(geometry::angleAboutSurfaceAxis(cylinder.placement(), p) + turns * 2 * std::numbers::pi,
                           geometry::heightAlongSurfaceAxis(cylinder.placement(), p));
}

// A prism along x over [x0, x1] whose cross-section in (y, z) is `section`.
SolidUnionOperand contactPrismAlongX(std::uint64_t identity, const std::vector<XY>& section, double x0, double x1) {
    const geometry::Transform3 alongX =
        geometry::Transform3::fromMatrix({0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    return operandOf(makePrism(identity + 40, section, x0, x1), identity, alongX);
}

TEST(FreeformContactDecisions, PinInAMatchingHole) {
    const PlanarSolid plate = makeExtrusion(61, rectangleOutline(-2, -2, 2, 2), 0, 1, {circleOutline(0, 0, 0.5)});
    const PlanarSolid pin = makeExtrusion(62, circleOutline(0, 0, 0.5), -1, 2);
    struct Row {
        SolidBooleanOperation operation;
        bool plateKept;
        bool pinKept;
    };
    for (const bool flipped : {false, true}) {
        for (const Row& row :
             {Row{SolidBooleanOperation::unite, false, false}, Row{SolidBooleanOperation::intersect, false, false},
              Row{SolidBooleanOperation::subtract, true, false}}) {
            SCOPED_TRACE(std::to_string(flipped) + " " + std::to_string(static_cast<int>(row.operation)));
            const GeometryRevisionScope scope(24);
            auto engine = contactStagedEngine(
                {operandOf(plate, 1), operandOf(pin, 2,
                                                flipped ? translation(0, 0, 1) * rotationX(std::numbers::pi)
                                                        : geometry::Transform3::identity())},
                row.operation);
            const std::size_t hole = contactCylinderFace(*engine, 1);
            const std::size_t shaft = contactCylinderFace(*engine, 2);
            const Point3 inside(0, 0.5, 0.5);
            EXPECT_EQ(engine->contactPatchRetained(hole, contactCylinderUV(*engine, hole, inside)),
                      std::optional(row.plateKept));
            EXPECT_EQ(engine->contactPatchRetained(shaft, contactCylinderUV(*engine, shaft, inside)),
                      std::optional(row.pinKept));
            // An angle a turn before the partner's window is brought into it.
            EXPECT_EQ(engine->contactPatchRetained(shaft, contactCylinderUV(*engine, shaft, inside, -1)),
                      std::optional(row.pinKept));
            EXPECT_EQ(engine->contactPatchRetained(shaft, contactCylinderUV(*engine, shaft, Point3(0, 0.5, 1.5))),
                      std::nullopt);
        }
    }
}

TEST(FreeformContactDecisions, SplineLidsDecideInsideAndBesideTheOverlap) {
    const SplineLid lid;
    const LidBlock left = makeLidBlock(71, lid, 0.0, 1.2, 0.0, 2.0, 0.0);
    const LidBlock right = makeLidBlock(72, lid, 0.8, 2.0, 0.0, 2.0, 0.0);
    const std::vector<SolidUnionOperand> operands{freeformOperand(left.brep, left.body, 1),
                                                  freeformOperand(right.brep, right.body, 2)};
    const GeometryRevisionScope scope(24);
    auto unite = contactStagedEngine(operands);
    const std::size_t leftLid = contactSplineFace(*unite, 1);
    const std::size_t rightLid = contactSplineFace(*unite, 2);
    // Over the overlap the lower face stays; beside it, only the solid test
    // of a union of two decides.
    EXPECT_EQ(unite->contactPatchRetained(leftLid, ParameterPoint2(0.5, 0.5)), std::optional(true));
    EXPECT_EQ(unite->contactPatchRetained(rightLid, ParameterPoint2(0.5, 0.5)), std::optional(false));
    EXPECT_EQ(unite->contactPatchRetained(leftLid, ParameterPoint2(0.1, 0.5)), std::optional(true));
    auto intersect = contactStagedEngine(operands, SolidBooleanOperation::intersect);
    EXPECT_EQ(intersect->contactPatchRetained(leftLid, ParameterPoint2(0.1, 0.5)), std::nullopt);
    EXPECT_EQ(intersect->contactPatchRetained(rightLid, ParameterPoint2(0.5, 0.5)), std::optional(false));
}

TEST(FreeformContactDecisions, SphereInASphericalSeat) {
    const SeatedHemisphere seated = makeSeatedHemisphere(91, 1.0, 2.0, 2.0);
    const GeometryRevisionScope scope(24);
    auto engine = contactStagedEngine(
        {freeformOperand(seated.ball, seated.ballBody, 1), freeformOperand(seated.seat, seated.seatBody, 2)});
    // The disc fills the seat's opening: neither a contact nor apart.
    EXPECT_TRUE(engine->planarContacts.empty());
    EXPECT_TRUE(engine->separatedPlanarPairs.empty());
    EXPECT_TRUE(engine->entryContactFaces.empty());
    EXPECT_TRUE(engine->roundContacts.empty());
    // The rims and the seam meridians lie on one another over their whole
    // length, with the map that takes a parameter to the same point.
    ASSERT_EQ(engine->sharedEdgeLinks.size(), 2u);
    for (const Engine::SharedEdgeLink& link : engine->sharedEdgeLinks) {
        const auto* a = engine->brep->findCurve(engine->brep->findEdge(link.edgeA)->curve);
        const auto* b = engine->brep->findCurve(engine->brep->findEdge(link.edgeB)->curve);
        for (const double f : {0.0, 0.3, 1.0}) {
            const double t = link.aLower + f * (link.aUpper - link.aLower);
            const double mapped = link.reversed ? link.bUpper - link.scale * (t - link.aLower)
                                                : link.bLower + link.scale * (t - link.aLower);
            EXPECT_LE((a->pointAt(t) - b->pointAt(mapped)).length(), 1e-14);
        }
    }
    std::size_t ballSphere = 0;
    std::size_t seatSphere = 0;
    for (std::size_t i = 0; i < engine->faces.size(); ++i) {
        if (engine->faceSurface(i)->kind() != geometry::SurfaceKind::spherical) continue;
        (engine->faces[i].operand == IdentityWords{1, 1} ? ballSphere : seatSphere) = i;
    }
    EXPECT_EQ(engine->contactPatchRetained(ballSphere, ParameterPoint2(1.0, -0.5)), std::nullopt);
    // The two spheres coincide: nothing proves them apart; the seat's bottom
    // plane does prove the ball apart from the bottom.
    EXPECT_FALSE(engine->planeSeparatesPair(ballSphere, seatSphere));
    EXPECT_FALSE(engine->planarSideSeparated(ballSphere, seatSphere));
    EXPECT_TRUE(engine->planeSeparatesPair(ballSphere, contactPlanarFace(*engine, 2, predicateDown, 2.0)));
}

TEST(FreeformContactDecisions, TangentCylindersAreNeitherRoundContactsNorApart) {
    const PlanarSolid left = makeExtrusion(63, circleOutline(0, 0, 1), 0, 1);
    const PlanarSolid right = makeExtrusion(64, circleOutline(2, 0, 1), 0, 1);
    const GeometryRevisionScope scope(24);
    auto engine = contactStagedEngine({operandOf(left, 1), operandOf(right, 2)});
    EXPECT_TRUE(engine->roundContacts.empty());
    const std::size_t a = contactCylinderFace(*engine, 1);
    const std::size_t b = contactCylinderFace(*engine, 2);
    EXPECT_FALSE(engine->planeSeparatesPair(a, b));
    EXPECT_FALSE(engine->planarSideSeparated(a, b));
    EXPECT_FALSE(engine->meetsOutsideOwnTrims(a, b));
    // Each cylinder lies below the other's top.
    EXPECT_TRUE(engine->planarSideSeparated(a, contactPlanarFace(*engine, 2, predicateUp, 1)));
    // The discs touch at one point only: not a contact region.
    for (const Engine::PlanarContact& contact : engine->planarContacts) {
        EXPECT_EQ(
            engine->contactPatchRetained(contact.faceA, contactPlaneUV(*engine, contact.faceA, Point3(-0.5, 0, 0))),
            std::nullopt);
    }
}

TEST(FreeformContactDecisions, AThirdOperandStillDecidesAKeptPiece) {
    // Three pins on one cylinder: a piece two of them keep lies outside the
    // third and goes.
    const PlanarSolid a = makeExtrusion(84, circleOutline(0, 0, 0.5), 1, 5);
    const PlanarSolid b = makeExtrusion(85, circleOutline(0, 0, 0.5), 0, 4);
    const PlanarSolid c = makeExtrusion(86, circleOutline(0, 0, 0.5), 2, 6);
    const GeometryRevisionScope scope(24);
    auto engine =
        contactStagedEngine({operandOf(a, 1), operandOf(b, 2), operandOf(c, 3)}, SolidBooleanOperation::intersect);
    const std::size_t face = contactCylinderFace(*engine, 1);
    EXPECT_EQ(engine->contactPatchRetained(face, contactCylinderUV(*engine, face, Point3(0, 0.5, 1.5))),
              std::optional(false));
    EXPECT_EQ(engine->contactPatchRetained(face, contactCylinderUV(*engine, face, Point3(0, 0.5, 3))),
              std::optional(true));
    EXPECT_EQ(engine->contactPatchRetained(face, contactCylinderUV(*engine, face, Point3(0, 0.5, 4.5))),
              std::optional(false));
}

TEST(FreeformContactPairs, NeighboursOfAContactAreAccountedFor) {
    const GeometryRevisionScope scope(24);
    auto engine = contactStagedEngine({blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 0, 1, 2, 2, 2)});
    const std::size_t top = contactPlanarFace(*engine, 1, predicateUp, 1);
    const std::size_t rising = contactPlanarFace(*engine, 2, Vector3(-1, 0, 0), -1);
    const std::size_t far = contactPlanarFace(*engine, 1, Vector3(-1, 0, 0), 0);
    EXPECT_TRUE(engine->redundantContactPair(top, rising));
    EXPECT_TRUE(engine->redundantContactPair(rising, top));
    EXPECT_FALSE(engine->redundantContactPair(far, rising));
    EXPECT_FALSE(engine->separatedNeighbourPair(top, rising));
}

geometry::PairedIntersectionCurve contactTestCurve(const std::vector<Point3>& points, std::vector<double> knots,
                                                   std::vector<std::uint32_t> multiplicities) {
    std::vector<ParameterPoint2> flat;
    for (std::size_t k = 0; k < points.size(); ++k) flat.emplace_back(static_cast<double>(k), 0.0);
    return {geometry::BSplineCurve(CurveId(9, 9), 1, points, knots, multiplicities, false, false),
            geometry::ParameterBSplineCurve(1, flat, knots, multiplicities, false, false),
            geometry::ParameterBSplineCurve(1, flat, knots, multiplicities, false, false), 0.0};
}

TEST(FreeformContactPairs, CurvesAlongContactEdges) {
    const GeometryRevisionScope scope(24);
    auto engine = contactStagedEngine({blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 0, 1, 2, 2, 2)});
    const std::size_t top = contactPlanarFace(*engine, 1, predicateUp, 1);
    const std::size_t rising = contactPlanarFace(*engine, 2, Vector3(-1, 0, 0), -1);
    // Along the upper block's bottom edge x = 1, which its bottom face, in
    // contact with the top face, shares with the rising face.
    const auto along = contactTestCurve({Point3(1, 0, 1), Point3(1, 1, 1), Point3(1, 2, 1)}, {0, 0.5, 1}, {2, 1, 2});
    EXPECT_TRUE(engine->onContactStretch(top, rising, along, std::nullopt));
    // The same until 0.9, then off the edge: the sample at 0.95 tells.
    const auto leaving =
        contactTestCurve({Point3(1, 0, 1), Point3(1, 1.8, 1), Point3(1, 2, 1.2)}, {0, 0.9, 1}, {2, 1, 2});
    EXPECT_FALSE(engine->onContactStretch(top, rising, leaving, std::nullopt));
    EXPECT_TRUE(engine->onContactStretch(top, rising, leaving, geometry::ParameterDomain{0.0, 0.85}));
}

// The diamond prism along x, its horizontal edges in the plane z = 1.
const std::vector<XY> contactDiamondSection{{1, 1}, {0, 2}, {-1, 1}, {0, 0}};

TEST(FreeformEmbeddedEdges, DiamondEdgesLieInTheBlocksTop) {
    const GeometryRevisionScope scope(24);
    auto engine = contactStagedEngine(
        {blockOperand(1, -3, -3, -2, 3, 3, 1), contactPrismAlongX(2, contactDiamondSection, -1, 1)});
    const std::size_t top = contactPlanarFace(*engine, 1, predicateUp, 1);
    std::size_t embedded = 0;
    for (std::size_t i = 0; i < engine->faces.size(); ++i)
        if (engine->faces[i].operand == IdentityWords{1, 2} && engine->embeddedEdgePair(top, i)) ++embedded;
    // The four sloping faces; the end caps touch the plane at points only.
    EXPECT_EQ(embedded, 4u);
    const std::set<EdgeId> expected{contactEdgeBetween(*engine, 2, Point3(-1, 1, 1), Point3(1, 1, 1)),
                                    contactEdgeBetween(*engine, 2, Point3(-1, -1, 1), Point3(1, -1, 1))};
    EXPECT_EQ(engine->embeddedEdges.at(top), expected);
    EXPECT_TRUE(engine->crossingEmbeddedEdges.empty());
}

TEST(FreeformEmbeddedEdges, CrossingAndTouchingEdgesByRevision) {
    for (const std::uint32_t revision : {17u, 24u}) {
        SCOPED_TRACE(revision);
        const GeometryRevisionScope scope(revision);
        // Longer than the block: its edges cross the top face's trims.
        auto crossing = contactStagedEngine(
            {blockOperand(1, -3, -3, -2, 3, 3, 1), contactPrismAlongX(2, contactDiamondSection, -4, 4)},
            SolidBooleanOperation::unite, revision);
        const std::size_t top = contactPlanarFace(*crossing, 1, predicateUp, 1);
        const std::size_t slope =
            contactPlanarFace(*crossing, 2, Vector3(0, 1, 1) / std::sqrt(2.0), 2 / std::sqrt(2.0));
        EXPECT_EQ(crossing->embeddedEdgePair(top, slope), revision >= 18);
        const EdgeId edge = contactEdgeBetween(*crossing, 2, Point3(-4, 1, 1), Point3(4, 1, 1));
        EXPECT_EQ(crossing->crossingEmbeddedEdges.contains({top, edge}), revision >= 18);

        // A wedge standing on one edge: both its faces leave the plane
        // upward, so the edge only touches.
        auto touching = contactStagedEngine(
            {blockOperand(1, -3, -3, -2, 3, 3, 1), contactPrismAlongX(2, {{0, 1}, {1, 2}, {-1, 2}}, -1, 1)},
            SolidBooleanOperation::unite, revision);
        const std::size_t topAgain = contactPlanarFace(*touching, 1, predicateUp, 1);
        const std::size_t side =
            contactPlanarFace(*touching, 2, Vector3(0, 1, -1) / std::sqrt(2.0), -1 / std::sqrt(2.0));
        EXPECT_EQ(touching->embeddedEdgePair(topAgain, side), revision >= 18);
        EXPECT_TRUE(touching->embeddedEdges.empty());
    }
}

TEST(FreeformSeparationPredicates, PlaneSideRangesAreExact) {
    const GeometryRevisionScope scope(24);
    const PlanarSolid pin = makeExtrusion(65, circleOutline(0, 0, 0.5), 0, 1);
    const PlanarSolid ball = makeSphereSolid(66, 1.5);
    auto engine = contactStagedEngine(
        {operandOf(pin, 1), blockOperand(2, -1, -1, 2, 1, 1, 3), operandOf(ball, 3, translation(0, 0, -5))});
    const std::size_t shaft = contactCylinderFace(*engine, 1);
    const std::size_t lid = contactPlanarFace(*engine, 2, predicateDown, -2);
    std::size_t sphere = 0;
    for (std::size_t i = 0; i < engine->faces.size(); ++i)
        if (engine->faceSurface(i)->kind() == geometry::SurfaceKind::spherical) sphere = i;
    const geometry::PlanarSurface& plane = *engine->facePlane(lid);
    // Signed distances along the lid's plane normal, whichever way it points.
    const double s = dot(plane.placement().axis(), Vector3(0, 0, 1));
    struct Row {
        std::size_t face;
        double lowZ;
        double highZ;
    };
    for (const Row& row : {Row{shaft, 0.0, 1.0}, Row{sphere, -6.5, -3.5}, Row{lid, 2.0, 2.0}}) {
        const Engine::PlaneSideRange range = engine->planeSideRange(plane, row.face);
        ASSERT_EQ(range.status, 0u);
        const double a = s * (row.lowZ - 2.0);
        const double b = s * (row.highZ - 2.0);
        EXPECT_NEAR(range.low, std::min(a, b), 1e-12);
        EXPECT_NEAR(range.high, std::max(a, b), 1e-12);
    }
    EXPECT_TRUE(engine->planarSideSeparated(shaft, lid));
    EXPECT_TRUE(engine->planeSeparatesPair(shaft, sphere));
    EXPECT_TRUE(engine->planeSeparatesPair(shaft, lid));
}

TEST(FreeformSeparationPredicates, FaceOfRevolutionBesideAPlane) {
    // Before analytic recognition the band stays a surface of revolution.
    const GeometryRevisionScope scope(20);
    const std::shared_ptr<const Brep> revolved = makeBrep(validation_testing::revolvedCylinderStorage(1.0, 2.0));
    const BodyId body = revolved->storage.bodies.front().id;
    auto engine = contactStagedEngine(
        {freeformOperand(revolved, body, 1), blockOperand(2, -2, -2, 3, 2, 2, 4), blockOperand(3, -2, 0.5, 1, 2, 2, 5)},
        SolidBooleanOperation::unite, 20);
    std::size_t band = 0;
    for (std::size_t i = 0; i < engine->faces.size(); ++i)
        if (engine->faceSurface(i)->kind() == geometry::SurfaceKind::revolution) band = i;
    const std::size_t above = contactPlanarFace(*engine, 2, predicateDown, -3);
    const std::size_t across = contactPlanarFace(*engine, 3, predicateDown, -1);
    EXPECT_EQ(engine->planeSideRange(*engine->facePlane(above), band).status, 1u);
    EXPECT_TRUE(engine->revolutionBesidePlane(above, band));
    EXPECT_TRUE(engine->planarSideSeparated(band, above));
    // A plane through the band's height has it on both sides.
    EXPECT_FALSE(engine->revolutionBesidePlane(across, band));
}

TEST(FreeformSeparationPredicates, CylinderMeetsOnlyOutsideItsOwnWindow) {
    const GeometryRevisionScope scope(24);
    // A quarter ring from angle 0 to pi / 2 (its outer face a cylinder of
    // radius 3 after recognition) and two small boxes on that radius.
    const SectorSolid ring = makeSector(67, ringShape());
    struct Row {
        std::string name;
        double x0, y0, x1, y1;
        // The box's side that spans heights (a flat face would not) and
        // crosses the cylinder's radius.
        Vector3 normal;
        double level;
        bool expected;
    };
    const double cx = 3.0 * std::cos(0.7);
    const double cy = 3.0 * std::sin(0.7);
    for (const Row& row :
         {Row{"behind", -2.9, -0.8, -2.5, 0.8, Vector3(-1, 0, 0), 2.9, true},
          Row{"in front", cx - 0.2, cy - 0.2, cx + 0.2, cy + 0.2, Vector3(0, -1, 0), 0.2 - cy, false}}) {
        SCOPED_TRACE(row.name);
        auto engine = contactStagedEngine(
            {freeformOperand(ring.brep, ring.body, 1), blockOperand(2, row.x0, row.y0, 1, row.x1, row.y1, 2)});
        const std::size_t outer = contactCylinderFace(*engine, 1, 3.0);
        const std::size_t box = contactPlanarFace(*engine, 2, row.normal, row.level);
        EXPECT_EQ(engine->meetsOutsideOwnTrims(outer, box), row.expected);
        EXPECT_EQ(engine->meetsOutsideOwnTrims(box, outer), row.expected);
    }
}

TEST(FreeformContactStops, EveryStageStopsOnCancellation) {
    const PlanarSolid plate = makeExtrusion(61, rectangleOutline(-2, -2, 2, 2), 0, 1, {circleOutline(0, 0, 0.5)});
    const PlanarSolid pin = makeExtrusion(62, circleOutline(0, 0, 0.5), -1, 2);
    const SplineLid lid;
    const LidBlock left = makeLidBlock(71, lid, 0.0, 1.2, 0.0, 2.0, 0.0);
    const LidBlock right = makeLidBlock(72, lid, 0.8, 2.0, 0.0, 2.0, 0.0);
    struct Stage {
        std::string name;
        std::vector<SolidUnionOperand> operands;
        void (Engine::*run)();
    };
    const std::vector<Stage> stages{
        {"entry",
         {blockOperand(1, 0, 0, 0, 3, 3, 1), blockOperand(2, 1, 1, -1, 2, 2, 1)},
         &Engine::prepareEntryContacts},
        {"planar",
         {blockOperand(1, 0, 0, 0, 2, 2, 1), blockOperand(2, 1, 1, 1, 3, 3, 2)},
         &Engine::preparePlanarContacts},
        {"round", {operandOf(plate, 1), operandOf(pin, 2)}, &Engine::prepareRoundContacts},
        {"spline",
         {freeformOperand(left.brep, left.body, 1), freeformOperand(right.brep, right.body, 2)},
         &Engine::prepareSplineContacts},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        const GeometryRevisionScope scope(24);
        bool cancelled = false;
        auto engine = makeEngine({}, [&] { return cancelled; });
        engine->prepare(stage.operands);
        cancelled = true;
        try {
            (engine.get()->*stage.run)();
            ADD_FAILURE() << "no stop";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.code, "union_cancelled");
            EXPECT_STREQ(failure.what(), "Freeform Boolean cancelled");
        }
    }
}

}  // namespace
}  // namespace morvi::topology
