// Moved-surface evaluation of the analytic kinds: parameters and points as a
// round trip, normals and signed distances against the closed forms and the
// reference library's surface properties and point projection.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/topology/face_move/surf_fixtures.h"
#include "topology/face_move/face_move_failure.h"
#include "topology/face_move/surf.h"
#include "topology/face_move/surf_evaluation.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>
#endif

namespace morvi::topology::face_move::testing {
namespace {

using geometry::Point3;
using geometry::Vector3;

using std::numbers::pi;

struct SurfaceSample {
    double u;
    double v;
    // Distance off the surface along its normal.
    double off;
};

// Seam and pole-adjacent angles included; v stays where every kind's closed
// form is its true nearest point (off the cone's apex, inside the torus tube).
const SurfaceSample surfaceSamples[] = {
    {0.0, 0.3, 0.0},        {pi, -0.7, 0.0},         {-pi + 1e-12, 0.2, 0.0}, {2.0 * pi - 1e-9, 0.5, 0.0},
    {1.0, 1.2, 0.0},        {-2.5, -1.1, 0.0},       {0.3, 0.4, 0.25},        {2.0, -0.3, -0.5},
    {pi / 2.0, 1.5, 0.75}, {-pi / 2.0, -1.4, -0.3}, {1e-12, 0.0, 0.1},       {3.0, 0.9, -0.2},
};

double relativeGap(const Point3& a, const Point3& b) {
    return (a - b).length() / std::max(1.0, toVector(a).length());
}

TEST(SurfEvaluation, ParametersAndPointsRoundTripOnEveryAnalyticKind) {
    for (const NamedSurf& named : analyticSurfs()) {
        for (const SurfaceSample& sample : surfaceSamples) {
            const Surf& surf = named.surf;
            const Point3 onSurface = surf.pointAt(sample.u, sample.v);
            const auto [u, v] = surf.parametersOf(onSurface);
            EXPECT_LT(relativeGap(surf.pointAt(u, v), onSurface), 1e-12) << named.name << " u " << sample.u;
            EXPECT_NEAR(surf.signedDistance(onSurface), 0.0, 1e-12) << named.name;
        }
    }
}

TEST(SurfEvaluation, OffSurfacePointsHaveTheirOffsetAsSignedDistance) {
    for (const NamedSurf& named : analyticSurfs()) {
        for (const SurfaceSample& sample : surfaceSamples) {
            const Surf& surf = named.surf;
            const Point3 foot = surf.pointAt(sample.u, sample.v);
            const Point3 p = foot + surf.normal(foot) * sample.off;
            EXPECT_NEAR(surf.signedDistance(p), sample.off, 1e-12) << named.name << " u " << sample.u;
            // The normal is constant along the normal line.
            EXPECT_LT((surf.normal(p) - surf.normal(foot)).length(), 1e-12) << named.name;
            if (surf.kind == coneSurf) continue;  // the cone's parameters keep height, not the foot
            const auto [u, v] = surf.parametersOf(p);
            EXPECT_LT(relativeGap(surf.pointAt(u, v), foot), 1e-12) << named.name << " u " << sample.u;
        }
    }
}

TEST(SurfEvaluation, DegeneratePlacesTakeTheirFallbackDirections) {
    const Point3 origin(1.0, 2.0, 3.0);
    const Surf cylinder = cylinderSurfAt(origin, Vector3(0.0, 0.0, 1.0), 2.0);
    // On the axis the radial direction is the reference direction.
    EXPECT_EQ(cylinder.normal(origin + Vector3(0.0, 0.0, 4.0)), cylinder.referenceDirection);
    const Surf sphere = sphereSurfAt(origin, 2.0);
    EXPECT_EQ(sphere.normal(origin), sphere.axis);
    // Just beyond the pole the latitude is clamped to a quarter turn.
    const Point3 nearPole = origin + Vector3(0.0, 0.0, 2.0 * (1.0 + 1e-16));
    EXPECT_DOUBLE_EQ(sphere.parametersOf(nearPole).second, pi / 2.0);
    // The cone's reference circle is at v = 0 and radius r.
    const Surf cone = coneSurfAt(origin, Vector3(0.0, 0.0, 1.0), 3.0, 0.3);
    const Point3 onRim = origin + cone.referenceDirection * 3.0;
    EXPECT_NEAR(cone.parametersOf(onRim).second, 0.0, 1e-15);
    EXPECT_NEAR(((cone.pointAt(0.7, 0.0) - origin)).length(), 3.0, 1e-14);
}

TEST(SurfEvaluation, UnwrappedAngleAndUnitDirection) {
    EXPECT_DOUBLE_EQ(unwrappedAngle(0.1, 2.0 * pi + 0.2), 0.1 + 2.0 * pi);
    EXPECT_DOUBLE_EQ(unwrappedAngle(3.0, -3.0), 3.0 - 2.0 * pi);
    EXPECT_DOUBLE_EQ(unwrappedAngle(-1.0, -1.0), -1.0);
    // Halfway cases round away from zero.
    EXPECT_DOUBLE_EQ(unwrappedAngle(0.0, pi), 2.0 * pi);
    EXPECT_LT((unitDirection(Vector3(0.0, 3.0, 4.0)) - Vector3(0.0, 0.6, 0.8)).length(), 1e-15);
    try {
        (void)unitDirection(Vector3(0.0, 0.0, 0.0));
        FAIL() << "a zero direction was accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "face_operation_degenerate");
        EXPECT_STREQ(failure.what(), "A face has a degenerate direction");
    }
}

TEST(SurfEvaluation, TheSurfaceThatCannotMoveIsNeverEvaluated) {
    const Surf none;
    EXPECT_EQ(none.kind, noSurf);
    EXPECT_EQ(none.uLow, 0.0);
    EXPECT_EQ(none.uHigh, 1.0);
    EXPECT_EQ(none.vLow, 0.0);
    EXPECT_EQ(none.vHigh, 1.0);
    EXPECT_EQ(none.signedDistance(Point3(1.0, 2.0, 3.0)), 0.0);
    EXPECT_THROW((void)none.pointAt(0.5, 0.5), Failure);
    EXPECT_THROW((void)none.normal(Point3(1.0, 2.0, 3.0)), Failure);
}

#ifdef MORVI_TEST_WITH_OCCT

Handle(Geom_Surface) referenceSurface(const Surf& surf) {
    const gp_Ax3 frame(gp_Pnt(surf.origin.x(), surf.origin.y(), surf.origin.z()),
                       gp_Dir(surf.axis.x(), surf.axis.y(), surf.axis.z()),
                       gp_Dir(surf.referenceDirection.x(), surf.referenceDirection.y(), surf.referenceDirection.z()));
    switch (surf.kind) {
        case planeSurf:
            return new Geom_Plane(frame);
        case cylinderSurf:
            return new Geom_CylindricalSurface(frame, surf.radius);
        case coneSurf:
            return new Geom_ConicalSurface(frame, surf.halfAngle, surf.radius);
        case sphereSurf:
            return new Geom_SphericalSurface(frame, surf.radius);
        default:
            return new Geom_ToroidalSurface(frame, surf.radius, surf.minorRadius);
    }
}

TEST(SurfEvaluation, NormalsAndDistancesAgreeWithTheReferenceSurfaces) {
    for (const NamedSurf& named : analyticSurfs()) {
        const Surf& surf = named.surf;
        const Handle(Geom_Surface) reference = referenceSurface(surf);
        for (const SurfaceSample& sample : surfaceSamples) {
            const Point3 foot = surf.pointAt(sample.u, sample.v);
            const auto [u, v] = surf.parametersOf(foot);
            GeomLProp_SLProps properties(reference, u, v, 1, 1e-12);
            ASSERT_TRUE(properties.IsNormalDefined()) << named.name;
            const gp_Dir n = properties.Normal();
            EXPECT_LT((surf.normal(foot) - Vector3(n.X(), n.Y(), n.Z())).length(), 1e-12) << named.name;

            const Point3 p = foot + surf.normal(foot) * sample.off;
            GeomAPI_ProjectPointOnSurf projection(gp_Pnt(p.x(), p.y(), p.z()), reference);
            ASSERT_GT(projection.NbPoints(), 0) << named.name;
            const gp_Pnt nearest = projection.NearestPoint();
            double pu = 0.0;
            double pv = 0.0;
            projection.LowerDistanceParameters(pu, pv);
            const gp_Dir nearestNormal = GeomLProp_SLProps(reference, pu, pv, 1, 1e-12).Normal();
            const gp_Vec away(nearest, gp_Pnt(p.x(), p.y(), p.z()));
            const double sign = away.Dot(gp_Vec(nearestNormal)) < 0.0 ? -1.0 : 1.0;
            EXPECT_NEAR(surf.signedDistance(p), sign * projection.LowerDistance(), 1e-12)
                << named.name << " u " << sample.u << " v " << sample.v;
        }
    }
}

#endif

}  // namespace
}  // namespace morvi::topology::face_move::testing
