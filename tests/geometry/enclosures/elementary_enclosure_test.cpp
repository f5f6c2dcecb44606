// Enclosures of planes, cylinders, cones, spheres and tori over parameter
// rectangles, checked against the surfaces' own evaluators.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "geometry/enclosures/elementary_enclosures.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/conical_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/toroidal_surface.h"
#include "tests/geometry/enclosures/enclosure_sampling.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using test::enclosureHoldsSamples;
using test::sampleRectangles;

using test::kPi;

const SurfaceId kElementaryId(1, 1);

AxisPlacement3 tiltedPlacement() {
    return AxisPlacement3(Point3(3.5, -2.0, 10.25), Direction3(0.3, -0.4, 0.87), Direction3(1.0, 0.2, 0.1));
}

SurfaceDerivatives derivativesOf(const SurfaceEvaluation& e) { return {e.point, e.derivativeU, e.derivativeV}; }

template <typename Surface, typename Enclose>
void expectSoundOverRectangles(const Surface& surface, const PatchRectangle& domain, Enclose enclose, double scale) {
    for (const PatchRectangle& r : sampleRectangles(domain, 36, 17)) {
        SCOPED_TRACE(testing::Message() << "u [" << r.u.lo << ", " << r.u.hi << "] v [" << r.v.lo << ", " << r.v.hi
                                        << "]");
        const SurfaceEnclosure e = enclose(surface, r);
        ASSERT_TRUE(enclosureHoldsSamples(
            e, r, [&](double u, double v) { return derivativesOf(surface.evaluatePeriodic(u, v)); }, scale, true, 120));
    }
}

TEST(PatchElementaryEnclosure, PlaneIsSoundWithExactDerivatives) {
    const PlanarSurface plane(kElementaryId, Point3(1.0, 2.0, 3.0), Direction3(0.2, 0.3, 0.9),
                              Direction3(1.0, 0.0, 0.0));
    const PatchRectangle domain{{-1e3, 2e3}, {-50.0, 75.5}};
    for (const PatchRectangle& r : sampleRectangles(domain, 36, 3)) {
        const SurfaceEnclosure e = planeEnclosure(plane, r);
        ASSERT_TRUE(enclosureHoldsSamples(
            e, r, [&](double u, double v) { return derivativesOf(plane.evaluate(u, v)); }, 2e3));
        const Direction3& x = plane.placement().xDirection();
        EXPECT_EQ(e.derivativeU[0].lo, x.x());
        EXPECT_EQ(e.derivativeU[0].hi, x.x());
        EXPECT_EQ(e.derivativeV[2].lo, plane.placement().yDirection().z());
    }
    // Any finite rectangle is accepted, even far from the origin.
    EXPECT_NO_THROW((void)planeEnclosure(plane, {{1e12, 1e12 + 1}, {-1e12, -1e12}}));
}

TEST(PatchElementaryEnclosure, CylinderConeSphereAndTorusAreSound) {
    const CylindricalSurface cylinder(kElementaryId, tiltedPlacement(), 4.5, {{0.0, 2 * kPi}, {-3.0, 12.0}});
    expectSoundOverRectangles(cylinder, {{0.0, 2 * kPi}, {-3.0, 12.0}}, cylinderEnclosure, 30.0);

    const ConicalSurface cone(kElementaryId, tiltedPlacement(), 2.0, kPi / 7, {{0.5, 5.0}, {-3.0, 9.0}});
    expectSoundOverRectangles(cone, {{0.5, 5.0}, {-3.0, 9.0}}, coneEnclosure, 30.0);

    const SphericalSurface sphere(kElementaryId, tiltedPlacement(), 7.0, {{0.0, 2 * kPi}, {-kPi / 2, kPi / 2}});
    expectSoundOverRectangles(sphere, {{0.0, 2 * kPi}, {-kPi / 2, kPi / 2}}, sphereEnclosure, 30.0);

    const ToroidalSurface torus(kElementaryId, tiltedPlacement(), 6.0, 1.5, {{0.0, 2 * kPi}, {0.0, 2 * kPi}});
    expectSoundOverRectangles(torus, {{0.0, 2 * kPi}, {0.0, 2 * kPi}}, torusEnclosure, 30.0);

    // A spindle torus whose tube passes the axis.
    const ToroidalSurface spindle(kElementaryId, tiltedPlacement(), 1.0, 2.0, {{0.0, 2 * kPi}, {-2.0, 2.0}});
    expectSoundOverRectangles(spindle, {{0.0, 2 * kPi}, {-2.0, 2.0}}, torusEnclosure, 30.0);
}

TEST(PatchElementaryEnclosure, WholeTorusStaysNearItsTrueExtent) {
    const ToroidalSurface torus(kElementaryId,
                                AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 5.0, 2.0,
                                {{0.0, 2 * kPi}, {0.0, 2 * kPi}});
    const SurfaceEnclosure e = torusEnclosure(torus, {{0.0, 2 * kPi}, {0.0, 2 * kPi}});
    EXPECT_LE(e.point[0].lo, -7.0);
    EXPECT_GE(e.point[0].lo, -7.0 - 1e-9);
    EXPECT_GE(e.point[1].hi, 7.0);
    EXPECT_LE(e.point[1].hi, 7.0 + 1e-9);
    EXPECT_LE(e.point[2].lo, -2.0);
    EXPECT_GE(e.point[2].hi, 2.0);
    EXPECT_LE(e.point[2].hi, 2.0 + 1e-9);
}

TEST(PatchElementaryEnclosure, SpherePoleAndPointRectangles) {
    const SphericalSurface sphere(kElementaryId, tiltedPlacement(), 3.0, {{0.0, 2 * kPi}, {-kPi / 2, kPi / 2}});
    const SurfaceEnclosure pole = sphereEnclosure(sphere, {{0.5, 1.0}, {1.2, kPi / 2}});
    for (const PatchInterval& c : pole.derivativeU) {
        EXPECT_LE(c.lo, 0.0);
        EXPECT_GE(c.hi, 0.0);
    }
    // A point rectangle gives a small interval around the surface point.
    const SurfaceEnclosure point = sphereEnclosure(sphere, {{0.7, 0.7}, {0.3, 0.3}});
    const SurfaceEvaluation exact = sphere.evaluate(0.7, 0.3);
    const double coords[3] = {exact.point.x(), exact.point.y(), exact.point.z()};
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(point.point[c].hi - point.point[c].lo, 0.0);
        EXPECT_LT(point.point[c].hi - point.point[c].lo, 1e-12);
        EXPECT_TRUE(test::within(point.point[c], coords[c], test::evaluatorSlack(20)));
    }
}

TEST(PatchElementaryEnclosure, AngularDomainRulesFollowTheRevision) {
    const CylindricalSurface full(kElementaryId, tiltedPlacement(), 2.0, {{0.0, 2 * kPi}, {0.0, 10.0}});
    const CylindricalSurface half(kElementaryId, tiltedPlacement(), 2.0, {{0.0, kPi}, {0.0, 10.0}});
    const ToroidalSurface torus(kElementaryId, tiltedPlacement(), 5.0, 1.0, {{0.0, 2 * kPi}, {0.0, 2 * kPi}});
    const PatchRectangle beyondTurn{{-1.0, 7.0}, {1.0, 2.0}};
    const std::string outside = "Intersection rectangle is outside surface domain";
    struct Case {
        std::uint32_t revision;
        bool accepted;
    };
    for (const Case c : {Case{16, false}, Case{17, true}, Case{24, true}}) {
        SCOPED_TRACE(c.revision);
        topology::GeometryRevisionScope scope(c.revision);
        if (c.accepted) {
            const SurfaceEnclosure e = cylinderEnclosure(full, beyondTurn);
            // A range beyond one turn still covers the points shifted by a turn.
            const SurfaceEvaluation s = full.evaluatePeriodic(6.5, 1.5);
            EXPECT_TRUE(test::within(e.point[0], s.point.x(), 0));
            EXPECT_NO_THROW((void)torusEnclosure(torus, beyondTurn));
        } else {
            EXPECT_THROW((void)cylinderEnclosure(full, beyondTurn), std::invalid_argument);
            EXPECT_THROW((void)torusEnclosure(torus, beyondTurn), std::invalid_argument);
        }
        // The tube angle of a torus is an angle too: a full turn of it takes
        // a range across its ends, whose points lie a turn further round.
        const PatchRectangle acrossTube{{1.0, 2.0}, {-0.5, 0.5}};
        if (c.accepted) {
            const SurfaceEnclosure e = torusEnclosure(torus, acrossTube);
            const SurfaceEvaluation s = torus.evaluatePeriodic(1.5, 2 * kPi - 0.25);
            EXPECT_TRUE(test::within(e.point[2], s.point.z(), 0));
        } else {
            EXPECT_THROW((void)torusEnclosure(torus, acrossTube), std::invalid_argument);
        }
        const ToroidalSurface partTube(kElementaryId, tiltedPlacement(), 5.0, 1.0, {{0.0, 2 * kPi}, {0.0, kPi}});
        EXPECT_THROW((void)torusEnclosure(partTube, acrossTube), std::invalid_argument);
        // A half-turn domain never takes a range past its end, nor the v domain.
        try {
            (void)cylinderEnclosure(half, {{0.0, kPi + 0.001}, {1.0, 2.0}});
            ADD_FAILURE() << "half-turn cylinder accepted a range past its domain";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), outside);
        }
        EXPECT_THROW((void)cylinderEnclosure(full, {{0.0, 1.0}, {-0.5, 2.0}}), std::invalid_argument);
    }
}

TEST(PatchElementaryEnclosure, HugeCoordinatesFailWithPatchOverflow) {
    const CylindricalSurface cylinder(kElementaryId,
                                      AxisPlacement3(Point3(1e308, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                      1.7e308, {{0.0, 2 * kPi}, {0.0, 1.0}});
    try {
        (void)cylinderEnclosure(cylinder, {{0.0, 1.0}, {0.0, 1.0}});
        ADD_FAILURE() << "overflowing enclosure returned";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text == "Non-finite patch arithmetic" || text == "Patch product overflow") << text;
    }
}

}  // namespace
}  // namespace morvi::geometry
