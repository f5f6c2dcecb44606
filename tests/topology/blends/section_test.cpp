// Fillet and chamfer sections: the closed forms on planes and cylinders
// against hand geometry, the Newton sections against the closed forms on the
// same faces and against exact distances on a sphere, and every refusal.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "topology/blends/analytic_section.h"
#include "topology/blends/nearby_surface.h"
#include "topology/blends/numeric_section.h"

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::AnalyticSectionFace;
using edge_blend_detail::BlendSection;
using edge_blend_detail::NumericSectionOptions;
using edge_blend_detail::SectionFace;
using edge_blend_detail::SectionQuery;
using geometry::Point3;
using geometry::Vector3;

using std::numbers::pi;
const Point3 origin{0, 0, 0};

double distance(const Point3& a, const Point3& b) { return (a - b).length(); }

void expectSameSection(const BlendSection& a, const BlendSection& b, double within) {
    EXPECT_NEAR(distance(a.centre, b.centre), 0, within);
    EXPECT_NEAR(distance(a.contact0, b.contact0), 0, within);
    EXPECT_NEAR(distance(a.contact1, b.contact1), 0, within);
}

SectionQuery queryOf(bool round, double size, std::optional<double> angle = std::nullopt, int chamferFace = 0) {
    SectionQuery query(origin, {0, 0, 1});
    query.round = round;
    query.size = size;
    query.tolerance = 1e-5;
    query.chamferAngle = angle;
    query.chamferFace = chamferFace;
    return query;
}

// The convex edge of the block x < 0, y < 0 along z: face 0 is the top
// y = 0, face 1 the side x = 0.
AnalyticSectionFace topFace() { return {{0, 1, 0}, {-1, 0, 0}}; }
AnalyticSectionFace sideFace() { return {{1, 0, 0}, {0, -1, 0}}; }

// A boss of radius 5 about the axis through (-3, -4) along z, cut by the
// plane y = 0; the edge runs through the origin. Face 0 is the plane.
AnalyticSectionFace bossFace(double sense = 1.0) {
    AnalyticSectionFace face{Vector3(3, 4, 0) / 5 * sense, Vector3(4, -3, 0) / 5};
    face.circular = true;
    face.axisPoint = {-3, -4, 7};
    face.radius = 5;
    face.sense = sense;
    return face;
}

TEST(AnalyticSection, FilletsBetweenPlanesSitAtTheRadiusFromBoth) {
    for (const bool convex : {true, false}) {
        SectionQuery query = queryOf(true, 2);
        query.convex = convex;
        const BlendSection section = edge_blend_detail::analyticSection(query, topFace(), sideFace());
        const double s = convex ? -2 : 2;
        EXPECT_NEAR(distance(section.centre, Point3(s, s, 0)), 0, 1e-15);
        EXPECT_NEAR(distance(section.contact0, Point3(s, 0, 0)), 0, 1e-15);
        EXPECT_NEAR(distance(section.contact1, Point3(0, s, 0)), 0, 1e-15);
    }
}

TEST(AnalyticSection, ChamfersMeasureTheirDistancesAndAngles) {
    const BlendSection equal = edge_blend_detail::analyticSection(queryOf(false, 3), topFace(), sideFace());
    EXPECT_EQ(equal.centre, origin);
    EXPECT_NEAR(distance(equal.contact0, {-3, 0, 0}), 0, 1e-15);
    EXPECT_NEAR(distance(equal.contact1, {0, -3, 0}), 0, 1e-15);
    const BlendSection at45 = edge_blend_detail::analyticSection(queryOf(false, 3, pi / 4), topFace(), sideFace());
    expectSameSection(at45, equal, 1e-14);
    const BlendSection at30 = edge_blend_detail::analyticSection(queryOf(false, 3, pi / 6), topFace(), sideFace());
    EXPECT_NEAR(distance(at30.contact0, {-3, 0, 0}), 0, 1e-15);
    EXPECT_NEAR(distance(at30.contact1, {0, -3 * std::tan(pi / 6), 0}), 0, 1e-14);
    // Measured on face 1 instead: the roles swap.
    const BlendSection other = edge_blend_detail::analyticSection(queryOf(false, 3, pi / 6, 1), topFace(), sideFace());
    EXPECT_NEAR(distance(other.contact1, {0, -3, 0}), 0, 1e-15);
    EXPECT_NEAR(distance(other.contact0, {-3 * std::tan(pi / 6), 0, 0}), 0, 1e-14);
}

TEST(AnalyticSection, CylinderSectionsLieOnTheSectionCircle) {
    const Point3 axis(-3, -4, 0);
    // A chamfer end on the boss at chord 2 from the edge, on its inward side.
    const BlendSection chamfer = edge_blend_detail::analyticSection(queryOf(false, 2), topFace(), bossFace());
    EXPECT_NEAR(distance(chamfer.contact1, axis), 5, 1e-14);
    EXPECT_NEAR(distance(chamfer.contact1, origin), 2, 1e-14);
    EXPECT_LT(chamfer.contact1.y(), 0);
    // A convex fillet: the centre on the circle of radius 5 - 1 about the
    // axis and at 1 below the plane, the nearer of the two candidates.
    const BlendSection fillet = edge_blend_detail::analyticSection(queryOf(true, 1), topFace(), bossFace());
    EXPECT_NEAR(distance(fillet.centre, axis), 4, 1e-14);
    EXPECT_NEAR(fillet.centre.y(), -1, 1e-15);
    EXPECT_NEAR(fillet.centre.x(), -3 + std::sqrt(7.0), 1e-14);
    EXPECT_NEAR(distance(fillet.contact1, axis), 5, 1e-14);
    EXPECT_NEAR(distance(fillet.contact1, fillet.centre), 1, 1e-14);
    EXPECT_NEAR(distance(fillet.contact0, {fillet.centre.x(), 0, 0}), 0, 1e-15);
    // At a hole of the same radius the circle of centres lies outside it.
    const BlendSection hole = edge_blend_detail::analyticSection(queryOf(true, 5), topFace(), bossFace(-1));
    EXPECT_NEAR(distance(hole.centre, axis), 10, 1e-13);
}

TEST(AnalyticSection, RefusalsCarryTheirCodesAndSentences) {
    struct Refusal {
        const char* name;
        std::function<void()> call;
        const char* code;
        const char* message;
    };
    SectionQuery noTangent = queryOf(true, 1);
    noTangent.edgeTangent = {0, 0, 0};
    AnalyticSectionFace flat = sideFace();
    flat.normal = {0, 1, 0};
    flat.inward = {1, 0, 0};
    const std::vector<Refusal> refusals{
        {"no tangent", [&] { (void)edge_blend_detail::analyticSection(noTangent, topFace(), sideFace()); },
         "edge_finish_validation", "A blend direction degenerated to zero length."},
        {"chamfer across the boss",
         [&] { (void)edge_blend_detail::analyticSection(queryOf(false, 10), topFace(), bossFace()); },
         "edge_finish_face_too_small", "The chamfer distance exceeds the diameter of a curved face."},
        {"coplanar faces", [&] { (void)edge_blend_detail::analyticSection(queryOf(false, 1, 0.5), topFace(), flat); },
         "edge_finish_unsupported_edge", "The faces are too flat for a distance-angle chamfer."},
        {"line along the other face",
         [&] { (void)edge_blend_detail::analyticSection(queryOf(false, 1, pi / 2), topFace(), sideFace()); },
         "edge_finish_face_too_small", "At this angle the chamfer does not reach the other face; reduce the angle."},
        {"line away from the other face",
         [&] { (void)edge_blend_detail::analyticSection(queryOf(false, 1, 2.0), topFace(), sideFace()); },
         "edge_finish_face_too_small", "At this angle the chamfer does not reach the other face; reduce the angle."},
        {"two cylinders", [&] { (void)edge_blend_detail::analyticSection(queryOf(true, 1), bossFace(), bossFace()); },
         "edge_finish_unsupported_edge", "Edges between two cylinders are not supported."},
        {"tangent planes",
         [&] { (void)edge_blend_detail::analyticSection(queryOf(true, 1), topFace(), AnalyticSectionFace{{0, 1, 0}, {1, 0, 0}}); },
         "edge_finish_unsupported_edge", "The faces meet tangentially; the edge is smooth."},
        {"folded back",
         [&] { (void)edge_blend_detail::analyticSection(queryOf(true, 1), topFace(), AnalyticSectionFace{{0, -1, 0}, {-1, 0, 0}}); },
         "edge_finish_unsupported_edge", "The faces meet tangentially; the edge is smooth."},
        {"radius of the boss", [&] { (void)edge_blend_detail::analyticSection(queryOf(true, 5), topFace(), bossFace()); },
         "edge_finish_radius_exceeds_curvature", "The radius is not smaller than the radius of the curved face."},
        {"no centre", [&] { (void)edge_blend_detail::analyticSection(queryOf(true, 4.6), topFace(), bossFace()); },
         "edge_finish_face_too_small", "The radius does not fit between the faces."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        EXPECT_TRUE(raisesBlendFailure(refusal.call, refusal.code, refusal.message));
    }
}

SectionFace sectionFaceOf(const geometry::AnalyticSurface& surface, double sense, const Vector3& inward,
                          bool withEvaluator) {
    if (!withEvaluator) return {&surface, sense, inward, nullptr};
    return {&surface, sense, inward, std::make_shared<edge_blend_detail::NearbySurface>(&surface, false)};
}

TEST(NumericSection, AgreesWithTheClosedFormOnPlanesAndCylinders) {
    const geometry::AnalyticSurface top = planeThrough(origin, {0, 1, 0});
    const geometry::AnalyticSurface side = planeThrough(origin, {1, 0, 0});
    const geometry::AnalyticSurface boss = geometry::CylindricalSurface(
        geometry::SurfaceId(7, 40), worldFrame({-3, -4, 0}), 5, {{0, 2 * pi}, {-10, 10}});
    struct Pair {
        const char* name;
        AnalyticSectionFace closed1;
        const geometry::AnalyticSurface* surface1;
    };
    for (const Pair& pair : {Pair{"planes", sideFace(), &side}, Pair{"plane and boss", bossFace(), &boss}}) {
        for (const bool withEvaluator : {false, true})
            for (const bool exact : {false, true}) {
                SCOPED_TRACE(std::string(pair.name) + (withEvaluator ? " evaluated" : " closed") +
                             (exact ? " exact" : " in section"));
                const SectionFace face0 = sectionFaceOf(top, 1, {-1, 0, 0}, withEvaluator);
                const SectionFace face1 = sectionFaceOf(*pair.surface1, 1, pair.closed1.inward, withEvaluator);
                const NumericSectionOptions options{exact, false, false};
                std::vector<SectionQuery> queries{queryOf(true, 1), queryOf(false, 2), queryOf(false, 2, pi / 6),
                                                  queryOf(false, 1.5, 0.3, 1)};
                for (const SectionQuery& query : queries) {
                    const BlendSection closed = edge_blend_detail::analyticSection(query, topFace(), pair.closed1);
                    // Newton from a start well off the answer.
                    const BlendSection start{closed.centre + Vector3(0.3, -0.2, 0), origin, origin};
                    const BlendSection numeric = edge_blend_detail::numericSection(query, face0, face1, start, options);
                    expectSameSection(numeric, closed, 1e-9);
                }
            }
    }
}

TEST(NumericSection, PlaneSphereFilletCentreIsAtTheRadiusFromBoth) {
    // A sphere of radius 5 about (0, 0, 3) above the plane z = 0: the edge is
    // the circle of radius 4, convex.
    const geometry::AnalyticSurface plane = planeThrough(origin, {0, 0, 1});
    const Point3 centre(0, 0, 3);
    const geometry::AnalyticSurface sphere = sphereOf(5, centre);
    SectionQuery query({4, 0, 0}, {0, 1, 0});
    query.size = 0.5;
    query.tolerance = 1e-5;
    const AnalyticSectionFace planeNear{{0, 0, -1}, {-1, 0, 0}};
    const AnalyticSectionFace sphereNear{Vector3(4, 0, -3) / 5, Vector3(3, 0, 4) / 5};
    const BlendSection start = edge_blend_detail::analyticSection(query, planeNear, sphereNear);
    for (const bool exact : {false, true}) {
        const SectionFace face0{&plane, -1, {-1, 0, 0}, nullptr};
        const SectionFace face1{&sphere, 1, Vector3(3, 0, 4) / 5,
                                std::make_shared<edge_blend_detail::NearbySurface>(&sphere, false)};
        const BlendSection section =
            edge_blend_detail::numericSection(query, face0, face1, start, NumericSectionOptions{exact, false, false});
        EXPECT_NEAR(section.centre.z(), 0.5, 1e-9);
        EXPECT_NEAR(distance(section.centre, centre), 4.5, 1e-9);
        EXPECT_NEAR(distance(section.contact0, section.centre), 0.5, 1e-9);
        EXPECT_NEAR(section.contact0.z(), 0, 1e-9);
        // The sphere contact lies on the ray from its centre through the
        // fillet centre.
        const Vector3 ray = (section.centre - centre) / 4.5;
        EXPECT_NEAR(distance(section.contact1, centre + ray * 5), 0, 1e-9);
    }
}

TEST(NumericSection, AConvexFilletWiderThanTheSphereDoesNotFit) {
    // A centre 6 inside both the plane and a sphere of radius 5 does not
    // exist: Newton steps find no centre.
    const geometry::AnalyticSurface plane = planeThrough(origin, {0, 0, 1});
    const geometry::AnalyticSurface sphere = sphereOf(5, {0, 0, 3});
    SectionQuery query({4, 0, 0}, {0, 1, 0});
    query.size = 6;
    query.tolerance = 1e-5;
    const BlendSection start = edge_blend_detail::analyticSection(
        query, {{0, 0, -1}, {-1, 0, 0}}, {Vector3(4, 0, -3) / 5, Vector3(3, 0, 4) / 5});
    const SectionFace face0{&plane, -1, {-1, 0, 0}, nullptr};
    const SectionFace face1{&sphere, 1, Vector3(3, 0, 4) / 5,
                            std::make_shared<edge_blend_detail::NearbySurface>(&sphere, false)};
    EXPECT_TRUE(raisesBlendFailure([&] { (void)edge_blend_detail::numericSection(query, face0, face1, start, {}); },
                                   "edge_finish_face_too_small", "The radius does not fit between the faces."));
    // Concave, the same size fits: the centre sits outside both.
    query.convex = false;
    const BlendSection outside = edge_blend_detail::numericSection(query, face0, face1, start, {});
    EXPECT_NEAR(outside.centre.z(), -6, 1e-9);
    EXPECT_NEAR(distance(outside.centre, {0, 0, 3}), 11, 1e-9);
}

TEST(NumericSection, ChamferEndsOnASphereLieAtTheChordDistance) {
    const geometry::AnalyticSurface plane = planeThrough(origin, {0, 0, 1});
    const Point3 centre(0, 0, 3);
    const geometry::AnalyticSurface sphere = sphereOf(5, centre);
    SectionQuery query({4, 0, 0}, {0, 1, 0});
    query.round = false;
    query.size = 1.2;
    query.tolerance = 1e-5;
    const SectionFace face0{&plane, -1, {-1, 0, 0}, nullptr};
    const SectionFace face1{&sphere, 1, Vector3(3, 0, 4) / 5, nullptr};
    for (const bool exact : {false, true}) {
        const BlendSection section =
            edge_blend_detail::numericSection(query, face0, face1, {origin, origin, origin}, {exact, false, false});
        EXPECT_NEAR(distance(section.contact1, centre), 5, 1e-9);
        EXPECT_NEAR(distance(section.contact1, query.edgePoint), 1.2, 1e-9);
        EXPECT_GT(section.contact1.z(), 0);
        EXPECT_NEAR(distance(section.contact0, {2.8, 0, 0}), 0, 1e-9);
    }
}

TEST(NumericSection, RefusalsCarryTheirCodesAndSentences) {
    const geometry::AnalyticSurface top = planeThrough(origin, {0, 1, 0});
    const geometry::AnalyticSurface side = planeThrough(origin, {1, 0, 0});
    const geometry::AnalyticSurface small = sphereOf(0.5, {-0.3, -0.4, 0});
    const SectionFace topSide{&top, 1, {-1, 0, 0}, nullptr};
    const SectionFace sideSide{&side, 1, {0, -1, 0}, nullptr};
    const BlendSection start{{-1, -1, 0}, origin, origin};
    EXPECT_TRUE(raisesBlendFailure(
        [&] { (void)edge_blend_detail::numericSection(queryOf(true, 1), topSide, SectionFace{nullptr, 1, {0, -1, 0}, nullptr}, start, {}); },
        "edge_finish_unsupported_edge", "A face next to the edge has no closed-form distance."));
    EXPECT_TRUE(raisesBlendFailure(
        [&] { (void)edge_blend_detail::numericSection(queryOf(false, 1, pi / 2), topSide, sideSide, start, {}); },
        "edge_finish_face_too_small", "At this angle the chamfer does not reach the other face; reduce the angle."));
    EXPECT_TRUE(raisesBlendFailure(
        [&] { (void)edge_blend_detail::numericSection(queryOf(true, 1), topSide, topSide, start, {}); },
        "edge_finish_unsupported_edge", "The faces meet tangentially; the edge is smooth."));
    const SectionFace ball{&small, 1, Vector3(4, -3, 0) / 5, nullptr};
    for (const bool exact : {false, true}) {
        EXPECT_TRUE(raisesBlendFailure(
            [&] { (void)edge_blend_detail::numericSection(queryOf(false, 3), topSide, ball, start, {exact, false, false}); },
            "edge_finish_face_too_small", "The chamfer distance does not fit on a curved face."));
    }
    const SectionFace sameSide{&top, 1, {1, 0, 0}, nullptr};
    EXPECT_TRUE(raisesBlendFailure(
        [&] { (void)edge_blend_detail::numericSection(queryOf(false, 1, 0.5), topSide, sameSide, start, {}); },
        "edge_finish_unsupported_edge", "The faces are too flat for a distance-angle chamfer."));
}

}  // namespace
}  // namespace morvi::topology::testing
