// Closed-form answers: profiles about an axis and how they meet, circles of a
// plane across a revolution axis, coaxial circles with their seams, and the
// straight lines of planes, cones and parallel cylinders. A present answer
// must be the whole intersection inside the rectangles.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "geometry/intersection/closed_form_meeting.h"
#include "geometry/intersection/coaxial_profile.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/intersection/cover_truth.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry {
namespace {

using test::kId;
using test::kPi;
using test::kX;
using test::kY;
using test::kZ;
using test::plane;
const Point3 kO(0, 0, 0);
const Vector3 kUp(0, 0, 1);

AnalyticSurface cylinder(const Point3& o, const Direction3& axis, const Direction3& ref, double r, double v0 = -6,
                         double v1 = 6) {
    return CylindricalSurface(kId, AxisPlacement3(o, axis, ref), r, {{0, 2 * kPi}, {v0, v1}});
}

AnalyticSurface sphere(double r, const Direction3& ref = kX) {
    return SphericalSurface(kId, AxisPlacement3(kO, kZ, ref), r, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}});
}

SurfaceParameterDomain domainOf(const PatchRectangle& r) { return {{r.u.lo, r.u.hi}, {r.v.lo, r.v.hi}}; }

// A present answer is complete and every chart sound.
void expectCompleteAnswer(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                          const PatchRectangle& r2, const OptionalCharts& answer,
                          const std::array<double, 4>& periods = {0, 0, 0, 0}) {
    ASSERT_TRUE(answer);
    for (const SurfaceIntersectionChart& c : *answer) test::expectChartIsSound(s1, s2, c);
    SurfaceIntersectionCover cover;
    cover.charts = *answer;
    const std::vector<test::Root> roots = test::sampledIntersection(s1, domainOf(r1), s2, domainOf(r2));
    EXPECT_EQ(answer->empty(), roots.empty());
    test::expectCoverHoldsEveryRoot(cover, roots, periods);
}

TEST(CoaxialProfile, ProfilesAndMeetings) {
    EXPECT_FALSE(profileAbout(plane(kO, kZ, kX), Point3(0, 0, 0), kUp));
    EXPECT_FALSE(profileAbout(cylinder(Point3(2e-9, 0, 0), kZ, kX, 1), kO, kUp));
    EXPECT_TRUE(profileAbout(cylinder(Point3(5e-10, 0, 0), kZ, kX, 1), kO, kUp));
    const std::optional<Profile> flipped =
        profileAbout(cylinder(Point3(0, 0, 1), Direction3(0, 0, -1), kX, 1), kO, kUp);
    ASSERT_TRUE(flipped);
    EXPECT_DOUBLE_EQ(flipped->meridianParameter(1, 3), -2.0);

    struct Case {
        const char* name;
        AnalyticSurface a;
        AnalyticSurface b;
        std::uint32_t kind;
    };
    const Case cases[] = {
        {"cylinders 10 and 12", cylinder(kO, kZ, kX, 10), cylinder(kO, kZ, kX, 12), 1},
        {"cylinders 10 and 10 + 5e-10", cylinder(kO, kZ, kX, 10), cylinder(kO, kZ, kX, 10 + 5e-10), 4},
        {"equal spheres", sphere(3), sphere(3), 4},
        {"spheres touching", sphere(1),
         SphericalSurface(kId, AxisPlacement3(Point3(0, 0, 3), kZ, kX), 2, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}}), 2},
        {"sphere and cylinder", sphere(5), cylinder(kO, kZ, kX, 3), 3},
        {"plane", plane(kO, kZ, kX), sphere(1), 0},
        {"cylinder off the axis", cylinder(kO, kZ, kX, 1), cylinder(Point3(1, 0, 0), kZ, kX, 1), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(coaxialProfileMeeting(&c.a, &c.b, 1e-9), c.kind) << c.name;
    EXPECT_EQ(coaxialProfileMeeting(nullptr, &cases[0].b, 1e-9), 0u);

    const std::optional<Profile> s = profileAbout(sphere(5), kO, kUp);
    const std::optional<Profile> y = profileAbout(cylinder(kO, kZ, kX, 3), kO, kUp);
    const ProfileMeeting m = profileMeeting(*s, *y, 1e-9);
    ASSERT_EQ(m.kind, ProfileMeetingKind::crossing);
    ASSERT_EQ(m.points.size(), 2u);
    EXPECT_NEAR(m.points[0].first, 3, 1e-12);
    EXPECT_NEAR(m.points[0].second, -4, 1e-12);
    EXPECT_NEAR(m.points[1].second, 4, 1e-12);
}

TEST(CircleMeeting, PlanesAcrossTheAxis) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const PatchRectangle wide{{-9, 9}, {-9, 9}};
    const AnalyticSurface across = plane(Point3(0, 0, 5), kZ, kX);
    const AnalyticSurface tall = cylinder(kO, kZ, kX, 1, 0, 10);
    const PatchRectangle tallRect{{0, 2 * kPi}, {0, 10}};
    const OptionalCharts circle = circleMeetingCharts(across, wide, tall, tallRect);
    expectCompleteAnswer(across, wide, tall, tallRect, circle);
    for (const SurfaceIntersectionChart& c : *circle) {
        EXPECT_EQ(c.graphAxis, 2u);
        EXPECT_TRUE(contains(c.box[3], 5.0));
    }
    // The circle on the edge of the cylinder's v domain: absent.
    const AnalyticSurface shortOne = cylinder(kO, kZ, kX, 1, 0, 5);
    EXPECT_FALSE(circleMeetingCharts(across, wide, shortOne, {{0, 2 * kPi}, {0, 5}}));
    // Parallel to the axis: not this method's case.
    EXPECT_FALSE(circleMeetingCharts(plane(kO, kX, kY), wide, tall, tallRect));

    // A torus: through its centre plane both equators; above its top, empty;
    // touching its top circle, absent. A small plane rectangle cuts arcs.
    const AnalyticSurface torus =
        ToroidalSurface(kId, AxisPlacement3(kO, kZ, kX), 2, 0.5, {{0, 2 * kPi}, {-kPi / 2, 3 * kPi / 2}});
    const PatchRectangle torusRect{{0, 2 * kPi}, {-kPi / 2, 3 * kPi / 2}};
    const OptionalCharts equators = circleMeetingCharts(plane(kO, kZ, kX), wide, torus, torusRect);
    expectCompleteAnswer(plane(kO, kZ, kX), wide, torus, torusRect, equators);
    // When the tube angle starts on the outer equator, that circle lies on
    // both ends of the domain: it is charted across the seam, and only once.
    const AnalyticSurface seamTorus =
        ToroidalSurface(kId, AxisPlacement3(kO, kZ, kX), 2, 0.5, {{0, 2 * kPi}, {0, 2 * kPi}});
    const PatchRectangle seamRect{{0, 2 * kPi}, {0, 2 * kPi}};
    const OptionalCharts onSeam = circleMeetingCharts(plane(kO, kZ, kX), wide, seamTorus, seamRect);
    expectCompleteAnswer(plane(kO, kZ, kX), wide, seamTorus, seamRect, onSeam, {0, 0, 2 * kPi, 2 * kPi});
    ASSERT_TRUE(equators);
    EXPECT_EQ(onSeam->size(), equators->size());
    const OptionalCharts above = circleMeetingCharts(plane(Point3(0, 0, 0.5 + 1e-6), kZ, kX), wide, torus, torusRect);
    ASSERT_TRUE(above);
    EXPECT_TRUE(above->empty());
    EXPECT_FALSE(circleMeetingCharts(plane(Point3(0, 0, 0.5), kZ, kX), wide, torus, torusRect));
    const AnalyticSurface tilt = plane(Point3(0, 0, 0.2), kZ, kX);
    const PatchRectangle corner{{0.5, 3}, {-1, 3}};
    expectCompleteAnswer(tilt, corner, torus, torusRect, circleMeetingCharts(tilt, corner, torus, torusRect));
    {
        const topology::GeometryRevisionScope old(17);
        EXPECT_FALSE(circleMeetingCharts(tilt, corner, torus, torusRect));
    }
}

TEST(CoaxialMeeting, CirclesAndSeams) {
    const PatchRectangle sphereRect{{0, 2 * kPi}, {-kPi / 2, kPi / 2}};
    const PatchRectangle cylRect{{0, 2 * kPi}, {-6, 6}};
    const AnalyticSurface ball = sphere(5);
    {
        const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
        bool conflict = false;
        const AnalyticSurface turned = cylinder(kO, kZ, kY, 3);
        const OptionalCharts circles = coaxialMeetingCharts(ball, sphereRect, turned, cylRect, conflict);
        EXPECT_FALSE(conflict);
        expectCompleteAnswer(ball, sphereRect, turned, cylRect, circles);
        // Seams at one angle: one twin event remains and the circles are charted.
        const AnalyticSurface aligned = cylinder(kO, kZ, kX, 3);
        const OptionalCharts twins = coaxialMeetingCharts(ball, sphereRect, aligned, cylRect, conflict);
        EXPECT_FALSE(conflict);
        expectCompleteAnswer(ball, sphereRect, aligned, cylRect, twins);
        // Different radii of two coaxial cylinders: apart; equal: absent.
        const OptionalCharts apart = coaxialMeetingCharts(cylinder(kO, kZ, kX, 2), cylRect, turned, cylRect, conflict);
        ASSERT_TRUE(apart);
        EXPECT_TRUE(apart->empty());
        EXPECT_FALSE(coaxialMeetingCharts(turned, cylRect, cylinder(kO, kZ, kX, 3), cylRect, conflict));
        // A circle exactly on the edge of the cylinder's v range: absent.
        EXPECT_FALSE(coaxialMeetingCharts(ball, sphereRect, turned, {{0, 2 * kPi}, {-4, 4}}, conflict));
        // Through the sphere's pole: the circle shrinks to a point, absent.
        // Reference radius 1 at slant 0, apex 1/tan(0.5) below: on the pole.
        const AnalyticSurface cone = ConicalSurface(kId, AxisPlacement3(Point3(0, 0, 5 + 1 / std::tan(0.5)), kZ, kX), 1,
                                                    0.5, {{0, 2 * kPi}, {-2, 3}});
        EXPECT_FALSE(coaxialMeetingCharts(cone, {{0, 2 * kPi}, {-2, 3}}, ball, sphereRect, conflict));
    }
    {
        const topology::GeometryRevisionScope revision(16);
        bool conflict = false;
        EXPECT_FALSE(coaxialMeetingCharts(ball, sphereRect, cylinder(kO, kZ, kX, 3), cylRect, conflict));
        EXPECT_TRUE(conflict);
    }
    // Seams 1e-7 apart conflict at every revision.
    const Direction3 nearlyX(1, 1e-7, 0);
    for (std::uint32_t r : {16u, 23u}) {
        const topology::GeometryRevisionScope revision(r);
        bool conflict = false;
        EXPECT_FALSE(coaxialMeetingCharts(ball, sphereRect, cylinder(kO, kZ, nearlyX, 3), cylRect, conflict));
        EXPECT_TRUE(conflict) << r;
        const SurfaceIntersectionCover cover = coverSurfaceIntersection(
            ball, domainOf(sphereRect), cylinder(kO, kZ, nearlyX, 3), domainOf(cylRect), {}, {});
        EXPECT_EQ(cover.status, IntersectionCoverStatus::unresolved);
        EXPECT_EQ(
            cover.message,
            "Intersection regularity or a domain event remains unresolved: two seams meet on the circle the surfaces "
            "share");
    }
}

TEST(StraightLineMeeting, PlanesConesAndParallelCylinders) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const PatchRectangle cylRect{{0, 2 * kPi}, {-6, 6}};
    const PatchRectangle planeRect{{-8, 8}, {-8, 8}};
    const AnalyticSurface c = cylinder(kO, kZ, kX, 2);
    bool conflict = false;
    // Distance 1.1 R: empty; R: absent (touching); 0.5 R: two lines.
    const OptionalCharts miss =
        closedFormMeetingCharts(plane(Point3(2.2, 0, 0), kX, kY), planeRect, c, cylRect, conflict);
    ASSERT_TRUE(miss);
    EXPECT_TRUE(miss->empty());
    EXPECT_FALSE(closedFormMeetingCharts(plane(Point3(2, 0, 0), kX, kY), planeRect, c, cylRect, conflict));
    const AnalyticSurface half = plane(Point3(1, 0, 0), kX, kY);
    expectCompleteAnswer(half, planeRect, c, cylRect, closedFormMeetingCharts(half, planeRect, c, cylRect, conflict));
    // Two parallel cylinders of radii 2 and 3: axes 4 apart, two lines; 5 apart, absent; 6 apart, empty.
    const AnalyticSurface apart4 = cylinder(Point3(4, 0, 0), kZ, kX, 3);
    expectCompleteAnswer(c, cylRect, apart4, cylRect, closedFormMeetingCharts(c, cylRect, apart4, cylRect, conflict));
    EXPECT_FALSE(closedFormMeetingCharts(c, cylRect, cylinder(Point3(5, 0, 0), kZ, kX, 3), cylRect, conflict));
    const OptionalCharts far =
        closedFormMeetingCharts(c, cylRect, cylinder(Point3(6, 0, 0), kZ, kX, 3), cylRect, conflict);
    ASSERT_TRUE(far);
    EXPECT_TRUE(far->empty());
    // A line on the seam of a full-turn cylinder: charted across the seam.
    const AnalyticSurface seamPlane = plane(Point3(0, 0, 0), kY, kX);
    const OptionalCharts seamLines = closedFormMeetingCharts(c, cylRect, seamPlane, planeRect, conflict);
    expectCompleteAnswer(c, cylRect, seamPlane, planeRect, seamLines, {2 * kPi, 0, 0, 0});
    bool acrossSeam = false;
    for (const SurfaceIntersectionChart& chart : *seamLines) acrossSeam = acrossSeam || chart.box[0].hi > 2 * kPi;
    EXPECT_TRUE(acrossSeam);
    // A plane through a cone's axis: from revision 17 only.
    const AnalyticSurface cone = ConicalSurface(kId, AxisPlacement3(kO, kZ, kX), 1, 0.3, {{0, 2 * kPi}, {0, 3}});
    const PatchRectangle coneRect{{0.2, 6}, {0, 3}};
    const AnalyticSurface through = plane(kO, kY, kX);
    expectCompleteAnswer(cone, coneRect, through, planeRect,
                         closedFormMeetingCharts(cone, coneRect, through, planeRect, conflict));
    const topology::GeometryRevisionScope old(16);
    EXPECT_FALSE(closedFormMeetingCharts(cone, coneRect, through, planeRect, conflict));
}

}  // namespace
}  // namespace morvi::geometry
