// One edge's blend before any face is made: its section against exact
// offsets and circles, the guide sampling and radius law against hand
// counts, and the analytic blend surfaces against the sections they carry.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/edge_blend_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/blends/blend_cross_section.h"
#include "topology/blends/body_topology.h"
#include "topology/blends/edge_blend_preparation.h"
#include "topology/blends/edge_support.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology::testing {
namespace {

using geometry::Point3;
using geometry::Vector3;

struct PreparedEdge {
    BlendSolid solid;
    BodyTopology topology;
    EdgeSupport support;
};

PreparedEdge inspected(const BlendSolid& solid, const EdgeId& edge) {
    PreparedEdge prepared{solid, buildBodyTopology(*solid.brep, solid.body), {}};
    prepared.support = inspectBlendEdge(prepared.topology, edge, {}, true, true, true);
    return prepared;
}

EdgeBlendPreparation constantBlend(bool fillet, double size) {
    EdgeBlendPreparation preparation;
    preparation.fillet = fillet;
    preparation.size = size;
    return preparation;
}

Blend prepared(const PreparedEdge& edge, const EdgeBlendPreparation& preparation) {
    return prepareEdgeBlend(*edge.solid.brep, edge.support, preparation);
}

// The side of the support whose face has this outward normal.
int sideFacing(const PreparedEdge& edge, const Vector3& normal) {
    const Point3 p = edge.support.curve->pointAt(edge.support.curve->domain().lower);
    return geometry::dot(faceNormalAt(*edge.solid.brep, edge.support.sideFace(0), p), normal) > 0.5 ? 0 : 1;
}

void expectVector(const Vector3& actual, const Vector3& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

BlendSolid boxOfTen() {
    const BoxFixture box = makeBox(23, 10.0, 10.0, 10.0);
    return {box.brep, box.body};
}

// (height, radius) corners of a plate of radius 20 and height 2 with a boss
// of radius 5 rising to 7.
BlendSolid bossOnPlate(double degrees = 360) {
    return makeTurnedSolid({{0, 0}, {0, 20}, {2, 20}, {2, 5}, {7, 5}, {7, 0}}, degrees);
}

BlendSolid cylinderOfFive(double degrees = 360) {
    return makeTurnedSolid({{0, 0}, {0, 5}, {10, 5}, {10, 0}}, degrees);
}

// The circular edge at this height and radius.
EdgeId circleAt(const Brep& brep, double height, double radius) {
    for (const Edge& edge : brep.storage.edges) {
        const geometry::AnalyticCurve& curve = *brep.findCurve(edge.curve);
        if (curve.kind() != geometry::CurveKind::circular) continue;
        const auto& circle = std::get<geometry::CircularCurve>(curve.value());
        if (std::abs(circle.radius() - radius) < 1e-9 && std::abs(circle.placement().origin().z() - height) < 1e-9)
            return edge.id;
    }
    throw std::runtime_error("no such circle");
}

TEST(EdgeBlendPreparation, StraightEdgeSectionsAreConstantOffsetsIntoBothFaces) {
    const PreparedEdge edge = inspected(boxOfTen(), edgeBetween(*boxOfTen().brep, {0, 0, 10}, {10, 0, 10}));
    const int top = sideFacing(edge, Vector3(0, 0, 1));
    const Blend fillet = prepared(edge, constantBlend(true, 2));
    EXPECT_EQ(fillet.form, BlendForm::Straight);
    EXPECT_TRUE(fillet.round);
    EXPECT_TRUE(fillet.scalable);
    EXPECT_DOUBLE_EQ(fillet.size, 2);
    expectVector(fillet.centreOffset, Vector3(0, 2, -2));
    EXPECT_NEAR(fillet.centreOffset.length(), 2 * std::sqrt(2.0), 1e-12);
    expectVector(fillet.contactOffsets[top], Vector3(0, 2, 0));
    expectVector(fillet.contactOffsets[1 - top], Vector3(0, 0, -2));

    const Blend chamfer = prepared(edge, constantBlend(false, 1.5));
    EXPECT_FALSE(chamfer.round);
    expectVector(chamfer.contactOffsets[top], Vector3(0, 1.5, 0));
    expectVector(chamfer.contactOffsets[1 - top], Vector3(0, 0, -1.5));

    // A distance of 1 on the top face at 30 degrees from it reaches tan 30
    // down the front face.
    EdgeBlendPreparation angled = constantBlend(false, 1.0);
    angled.chamferAngle = std::numbers::pi / 6;
    angled.distanceOnSide1 = top == 1;
    const Blend angledChamfer = prepared(edge, angled);
    expectVector(angledChamfer.contactOffsets[top], Vector3(0, 1, 0));
    expectVector(angledChamfer.contactOffsets[1 - top], Vector3(0, 0, -std::tan(std::numbers::pi / 6)));

    // The fillet's cylinder holds its section all along the edge.
    const geometry::AnalyticSurface cylinder = blendSurface(fillet, SurfaceId(23, 999), false);
    ASSERT_EQ(cylinder.kind(), geometry::SurfaceKind::cylindrical);
    const auto& surface = std::get<geometry::CylindricalSurface>(cylinder.value());
    EXPECT_DOUBLE_EQ(surface.radius(), 2);
    for (const double t : {0.0, 3.0, 10.0}) {
        const BlendSection section = blendSection(fillet, t);
        expectVector(section.centre - Point3(t, 2, 8), Vector3(0, 0, 0));
        for (const Point3& contact : section.contacts) EXPECT_NEAR(surface.signedDistance(contact), 0, 1e-12);
    }
    const geometry::AnalyticSurface plane = blendSurface(chamfer, SurfaceId(23, 998), false);
    ASSERT_EQ(plane.kind(), geometry::SurfaceKind::planar);
    const Vector3 normal = std::get<geometry::PlanarSurface>(plane.value()).placement().axis();
    EXPECT_NEAR(std::abs(geometry::dot(normal, Vector3(0, 1, -1) / std::sqrt(2.0))), 1, 1e-12);

    // A blend too narrow to leave the edge does not fit on the faces.
    EXPECT_TRUE(raisesBlendFailure([&] { (void)prepared(edge, constantBlend(true, 1e-7)); },
                                   "edge_finish_unsupported_edge",
                                   "The blend does not fit on the face side of the edge."));
}

TEST(EdgeBlendPreparation, CircularEdgesKeepTheirSectionsClearOfTheAxis) {
    // Concave: the fillet's centre circle lies 5 + 6 from the axis, 6 up.
    const BlendSolid boss = bossOnPlate();
    const PreparedEdge base = inspected(boss, circleAt(*boss.brep, 2, 5));
    EXPECT_FALSE(base.support.convex);
    const Blend concave = prepared(base, constantBlend(true, 6));
    EXPECT_EQ(concave.form, BlendForm::Circular);
    EXPECT_NEAR(concave.centreRadius, 11, 1e-12);
    EXPECT_NEAR(std::abs(concave.centreHeight), 6, 1e-12);
    const int plate = sideFacing(base, Vector3(0, 0, 1));
    EXPECT_NEAR(concave.contactRadii[plate], 11, 1e-12);
    EXPECT_NEAR(concave.contactHeights[plate], 0, 1e-12);
    EXPECT_NEAR(concave.contactRadii[1 - plate], 5, 1e-12);
    EXPECT_NEAR(std::abs(concave.contactHeights[1 - plate]), 6, 1e-12);

    // Convex 5 on a rim of 5: the top face's contact circle shrinks to the axis.
    const BlendSolid cylinder = cylinderOfFive();
    const PreparedEdge rim = inspected(cylinder, circleAt(*cylinder.brep, 10, 5));
    const int topFace = sideFacing(rim, Vector3(0, 0, 1));
    try {
        (void)prepared(rim, constantBlend(true, 5));
        ADD_FAILURE() << "accepted";
    } catch (const edge_blend_detail::BlendFailure& failure) {
        EXPECT_EQ(failure.code, "edge_finish_radius_exceeds_curvature");
        EXPECT_EQ(failure.message, "The blend would reach the axis of the circular edge.");
        EXPECT_EQ(failure.edge, rim.support.edge);
        EXPECT_EQ(failure.face, rim.support.sideFace(topFace));
    }
    const Blend justInside = prepared(rim, constantBlend(true, 4.5));
    EXPECT_NEAR(justInside.centreRadius, 0.5, 1e-12);
    EXPECT_NEAR(justInside.contactRadii[topFace], 0.5, 1e-12);

    // A chamfer of 1 on the rim lies on a cone through both contact circles.
    const Blend chamfer = prepared(rim, constantBlend(false, 1));
    const geometry::AnalyticSurface cone = blendSurface(chamfer, SurfaceId(41, 999), true);
    ASSERT_EQ(cone.kind(), geometry::SurfaceKind::conical);
    for (const double t : {0.3, 2.0, 5.0}) {
        const BlendSection section = blendSection(chamfer, t);
        for (const Point3& contact : section.contacts)
            EXPECT_NEAR(std::get<geometry::ConicalSurface>(cone.value()).signedDistance(contact), 0, 1e-12);
    }
}

TEST(EdgeBlendPreparation, TheCircularEdgesRadiusIsAStrictBoundOnTheFillet) {
    // A cylinder of radius 5 under a 45 degree conical roof: the fillet's
    // centre reaches the axis while both contacts stay off it.
    const BlendSolid roofed = makeTurnedSolid({{0, 0}, {0, 5}, {10, 5}, {12, 3}, {12, 0}}, 360);
    const PreparedEdge eaves = inspected(roofed, circleAt(*roofed.brep, 10, 5));
    EXPECT_TRUE(eaves.support.convex);
    EXPECT_EQ(eaves.support.support, "cylinder / cone");
    try {
        (void)prepared(eaves, constantBlend(true, 5));
        ADD_FAILURE() << "accepted";
    } catch (const edge_blend_detail::BlendFailure& failure) {
        EXPECT_EQ(failure.code, "edge_finish_radius_exceeds_curvature");
        EXPECT_EQ(failure.message, "The radius is not smaller than the radius of the circular edge.");
        EXPECT_EQ(failure.edge, eaves.support.edge);
        ASSERT_TRUE(failure.suggestedSize);
        EXPECT_DOUBLE_EQ(*failure.suggestedSize, 5);
    }
    // Any size below the bound fits.
    const Blend below = prepared(eaves, constantBlend(true, 4.99));
    EXPECT_NEAR(below.centreRadius, 0.01, 1e-12);
    for (const double radius : below.contactRadii) EXPECT_GT(radius, 0.01);
}

TEST(EdgeBlendPreparation, AnArcsTorusFacesAwayFromTheArc) {
    const BlendSolid quarter = cylinderOfFive(90);
    const PreparedEdge arc = inspected(quarter, circleAt(*quarter.brep, 10, 5));
    const Blend fillet = prepared(arc, constantBlend(true, 1));
    const geometry::AnalyticSurface surface = blendSurface(fillet, SurfaceId(41, 997), false);
    ASSERT_EQ(surface.kind(), geometry::SurfaceKind::toroidal);
    const auto& torus = std::get<geometry::ToroidalSurface>(surface.value());
    EXPECT_NEAR(torus.majorRadius(), 4, 1e-12);
    EXPECT_NEAR(torus.minorRadius(), 1, 1e-12);
    // The reference direction is the arc's middle direction turned by half a turn.
    const geometry::ParameterDomain domain = arc.support.curve->domain();
    const Point3 middle = arc.support.curve->pointAt((domain.lower + domain.upper) / 2);
    const Vector3 outward = Vector3(middle.x(), middle.y(), 0) / std::hypot(middle.x(), middle.y());
    expectVector(torus.placement().xDirection(), -outward, 1e-12);
    EXPECT_NEAR(domain.upper - domain.lower, std::numbers::pi / 2, 1e-12);
    const double referenceAngle = std::atan2(torus.placement().xDirection().vector().y(),
                                             torus.placement().xDirection().vector().x());
    const auto& circle = *arc.support.circle;
    const double expected = std::atan2(
        (circle.xDirection().vector() * std::cos(std::numbers::pi / 4 + std::numbers::pi + domain.lower) +
         circle.yDirection().vector() * std::sin(std::numbers::pi / 4 + std::numbers::pi + domain.lower))
            .y(),
        (circle.xDirection().vector() * std::cos(std::numbers::pi / 4 + std::numbers::pi + domain.lower) +
         circle.yDirection().vector() * std::sin(std::numbers::pi / 4 + std::numbers::pi + domain.lower))
            .x());
    EXPECT_NEAR(std::remainder(referenceAngle - expected, 2 * std::numbers::pi), 0, 1e-12);
    for (const double t : {domain.lower, domain.upper}) {
        const BlendSection section = blendSection(fillet, t);
        for (const Point3& contact : section.contacts) EXPECT_NEAR(torus.signedDistance(contact), 0, 1e-12);
    }
}

TEST(EdgeBlendPreparation, CircularChamferSurfacesByKind) {
    const BlendSolid cylinder = cylinderOfFive();
    const PreparedEdge rim = inspected(cylinder, circleAt(*cylinder.brep, 10, 5));
    Blend blend = prepared(rim, constantBlend(false, 1));
    blend.contactHeights = {0.5, 0.5};
    blend.contactRadii = {3, 4};
    EXPECT_EQ(blendSurface(blend, SurfaceId(1, 1), false).kind(), geometry::SurfaceKind::planar);
    blend.contactRadii = {4, 4};
    EXPECT_EQ(blendSurface(blend, SurfaceId(1, 1), false).kind(), geometry::SurfaceKind::planar);
    blend.contactHeights = {0, 2};
    EXPECT_EQ(blendSurface(blend, SurfaceId(1, 1), false).kind(), geometry::SurfaceKind::cylindrical);
    // A cone whose small end nearly reaches the axis keeps its apex out of
    // its domain only when restricted.
    blend.contactRadii = {0.001, 3};
    blend.contactHeights = {0, 4};
    const geometry::AnalyticSurface cone = blendSurface(blend, SurfaceId(1, 1), true);
    const auto& conical = std::get<geometry::ConicalSurface>(cone.value());
    const double semiAngle = std::atan2(3 - 0.001, 4);
    EXPECT_NEAR(conical.domain().v.lower, -std::min(0.0005 / std::sin(semiAngle), 5.0), 1e-12);
    EXPECT_THROW((void)blendSurface(blend, SurfaceId(1, 1), false), std::invalid_argument);
}

TEST(EdgeBlendPreparation, GuideSamplesFollowArcLengthAndBends) {
    const geometry::AnalyticCurve shortLine =
        geometry::StraightLineCurve(CurveId(1, 1), Point3(0, 0, 0), geometry::Direction3(1, 0, 0), {0.0, 10.0});
    const std::vector<double> five = sampleEdgeParameters(shortLine, 2, false);
    ASSERT_EQ(five.size(), 5u);
    for (std::size_t i = 0; i < five.size(); ++i) EXPECT_NEAR(five[i], 2.5 * static_cast<double>(i), 1e-12);

    const geometry::AnalyticCurve metre =
        geometry::StraightLineCurve(CurveId(1, 2), Point3(0, 0, 0), geometry::Direction3(0, 1, 0), {0.0, 1000.0});
    EXPECT_EQ(sampleEdgeParameters(metre, 1, false).size(), 65u);
    EXPECT_EQ(sampleEdgeParameters(metre, 1, true).size(), 65u);

    // Three quarters of a unit circle with a large radius: four nominal
    // steps of 1.18, shortened to half the bend radius, 0.5.
    const geometry::AnalyticCurve bend = geometry::CircularCurve(
        CurveId(1, 3), geometry::AxisPlacement3(Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                                geometry::Direction3(1, 0, 0)),
        1.0, {0.0, 1.5 * std::numbers::pi});
    const std::vector<double> adaptive = sampleEdgeParameters(bend, 50, true);
    EXPECT_EQ(sampleEdgeParameters(bend, 50, false).size(), 5u);
    ASSERT_EQ(adaptive.size(), 11u);
    for (std::size_t i = 1; i + 1 < adaptive.size(); ++i) EXPECT_NEAR(adaptive[i] - adaptive[i - 1], 0.5, 1e-4);
    EXPECT_DOUBLE_EQ(adaptive.back(), 1.5 * std::numbers::pi);
}

TEST(EdgeBlendPreparation, TheRadiusLawBelongsToTheEdgeNotToItsDirection) {
    const auto forward = radiusLaw(2, 5, 0, Point3(10, 0, 0), 10, Point3(0, 0, 0));
    const auto backward = radiusLaw(2, 5, 0, Point3(0, 0, 0), 10, Point3(10, 0, 0));
    EXPECT_DOUBLE_EQ(forward(0), 5);
    EXPECT_DOUBLE_EQ(forward(10), 2);
    for (const double u : {-4.0, -1.0, 0.0, 2.5, 7.0, 10.0, 11.0, 30.0})
        EXPECT_NEAR(forward(u), backward(10 - u), 1e-12) << u;
    // Beyond the ends it levels off within half the end radius.
    EXPECT_GE(backward(-1000), 1);
    EXPECT_LE(backward(1000), 7.5);
    EXPECT_NEAR(backward(-1), 2 + 1 * std::tanh(0.3 * -1 / 1), 1e-15);
    const auto constant = radiusLaw(3, 3, 0, Point3(0, 0, 0), 4, Point3(0, 4, 0));
    for (const double u : {-10.0, 0.0, 2.0, 4.0, 10.0}) EXPECT_DOUBLE_EQ(constant(u), 3);
}

}  // namespace
}  // namespace morvi::topology::testing
