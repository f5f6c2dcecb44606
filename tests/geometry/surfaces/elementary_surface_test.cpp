#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry {
namespace {

using std::numbers::pi;
using test::expectNear;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const SurfaceId elementaryId(1, 1);

AxisPlacement3 standardFrame() { return AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)); }
AxisPlacement3 skewFrame() { return AxisPlacement3(Point3(2, -1, 4), Direction3(1, -2, 2), Direction3(0, 1, 1)); }

SurfaceParameterDomain fullTurn(double vLower, double vUpper) { return {{0, 2 * pi}, {vLower, vUpper}}; }

// Central differences of the evaluator against its own derivatives, with a
// tolerance scaled to the step; the normal must be the unit direction of
// derivativeU x derivativeV wherever that product is non-zero.
template <class Surface>
void expectConsistentDerivatives(const Surface& surface, double u, double v, double scale) {
    const double h = 1e-6;
    const SurfaceEvaluation e = surface.evaluatePeriodic(u, v);
    const Vector3 du = (surface.evaluatePeriodic(u + h, v).point - surface.evaluatePeriodic(u - h, v).point) / (2 * h);
    const Vector3 dv = (surface.evaluatePeriodic(u, v + h).point - surface.evaluatePeriodic(u, v - h).point) / (2 * h);
    const double tolerance = 1e-8 * scale;
    EXPECT_LT((du - e.derivativeU).length(), tolerance) << "u " << u << " v " << v;
    EXPECT_LT((dv - e.derivativeV).length(), tolerance) << "u " << u << " v " << v;
    const Vector3 c = cross(e.derivativeU, e.derivativeV);
    if (c.length() > 1e-9) {
        const Direction3 expected(c);
        EXPECT_NEAR(dot(expected, e.normal), 1.0, 1e-12) << "u " << u << " v " << v;
    }
}

TEST(ElementarySurfaceTest, EvaluatorsAgreeWithTheirDerivativesAndNormals) {
    const CylindricalSurface cylinder(elementaryId, skewFrame(), 3, fullTurn(-5, 5));
    const ConicalSurface cone(elementaryId, skewFrame(), 2, pi / 7, fullTurn(-3, 3));
    const SphericalSurface sphere(elementaryId, skewFrame(), 4, fullTurn(-1.5, 1.5));
    const ToroidalSurface torus(elementaryId, skewFrame(), 5, 1.5, fullTurn(0, 2 * pi));
    for (double u : {0.3, 1.7, 3.0, 5.9}) {
        for (double v : {-1.0, 0.0, 0.4, 1.2}) {
            expectConsistentDerivatives(cylinder, u, v, 3);
            expectConsistentDerivatives(cone, u, v, 3);
            expectConsistentDerivatives(sphere, u, v, 4);
            expectConsistentDerivatives(torus, u, v, 6.5);
        }
    }
}

TEST(ElementarySurfaceTest, PointsLieOnTheirImplicitSurfacesWithOutwardNormals) {
    const AxisPlacement3 frame = skewFrame();
    const Vector3 z = frame.axis();
    const CylindricalSurface cylinder(elementaryId, frame, 3, fullTurn(-5, 5));
    const SphericalSurface sphere(elementaryId, frame, 4, fullTurn(-pi / 2, pi / 2));
    const ToroidalSurface torus(elementaryId, frame, 5, 1.5, fullTurn(0, 2 * pi));
    for (double u : {0.0, 1.1, 2.9, 4.4}) {
        for (double v : {-1.3, 0.2, 1.0}) {
            const SurfaceEvaluation c = cylinder.evaluate(u, v);
            EXPECT_NEAR(cylinder.signedDistance(c.point), 0, 1e-13);
            EXPECT_NEAR(heightAlongSurfaceAxis(frame, c.point), v, 1e-13);
            EXPECT_NEAR(dot(c.normal, cylinder.normalAt(c.point)), 1, 1e-13);

            const SurfaceEvaluation s = sphere.evaluate(u, v);
            EXPECT_NEAR(test::distance(s.point, frame.origin()), 4, 1e-13);
            EXPECT_NEAR(sphere.latitudeOf(s.point), v, 1e-12);
            EXPECT_NEAR(dot(s.normal, (s.point - frame.origin()) / 4), 1, 1e-13);
            EXPECT_NEAR(angleAboutSurfaceAxis(frame, s.point), u, 1e-12);

            const SurfaceEvaluation t = torus.evaluate(u, v + pi);
            EXPECT_NEAR(torus.signedDistance(t.point), 0, 1e-13);
            EXPECT_NEAR(torus.tubeAngleOf(t.point), v + pi, 1e-12);
            EXPECT_NEAR(dot(t.normal, torus.normalAt(t.point)), 1, 1e-12);
            // Moving along the normal leaves the solid.
            EXPECT_GT(torus.signedDistance(t.point + t.normal.vector() * 0.1), 0.09);
        }
    }
    (void)z;
}

TEST(ElementarySurfaceTest, ConeMatchesItsWorkedPoint) {
    const ConicalSurface cone(elementaryId, standardFrame(), 1, pi / 6, fullTurn(-1, 5));
    const SurfaceEvaluation e = cone.evaluate(0, 2);
    expectNear(e.point, 2, 0, std::sqrt(3.0), 1e-15);
    expectNear(e.derivativeV, 0.5, 0, std::sqrt(3.0) / 2, 1e-15);
    EXPECT_LT(e.normal.z(), 0);  // away from the axis and toward -z
    EXPECT_NEAR(cone.axialParameterOf(e.point), 2, 1e-14);
    EXPECT_NEAR(cone.radiusAt(2), 2, 1e-15);
    EXPECT_NEAR(cone.signedDistance(e.point), 0, 1e-14);
    EXPECT_NEAR(dot(cone.normalAt(e.point), e.normal), 1, 1e-14);
}

TEST(ElementarySurfaceTest, ConstructorRefusalsByKind) {
    const AxisPlacement3 f = standardFrame();
    struct Case {
        std::function<void()> build;
        const char* message;
    };
    const Case cases[] = {
        {[&] { (void)CylindricalSurface(SurfaceId(0, 1), f, 1, fullTurn(0, 1)); }, "Surface ID must be valid"},
        {[&] {
             (void)CylindricalSurface(elementaryId, f, 1, {{0, 1}, {1, 1}});
         },
         "Curve parameter domain must be finite and increasing"},
        {[&] {
             (void)CylindricalSurface(elementaryId, f, 1, {{0, 7}, {0, 1}});
         },
         "Cylindrical surface angular domain cannot exceed one period"},
        {[&] { (void)CylindricalSurface(elementaryId, f, nan, fullTurn(0, 1)); },
         "Cylinder radius must be finite and positive"},
        {[&] {
             (void)ConicalSurface(elementaryId, f, 10, pi / 6, {{0, 7}, {0, 1}});
         },
         "Conical surface angular domain cannot exceed one period"},
        {[&] { (void)ConicalSurface(elementaryId, f, 0, pi / 6, fullTurn(0, 1)); },
         "Cone reference radius must be finite and positive"},
        {[&] { (void)ConicalSurface(elementaryId, f, 1, pi / 2, fullTurn(0, 1)); },
         "Cone semi-angle must be finite and between zero and pi/2"},
        {[&] { (void)ConicalSurface(elementaryId, f, 1, 0, fullTurn(0, 1)); },
         "Cone semi-angle must be finite and between zero and pi/2"},
        {[&] { (void)ConicalSurface(elementaryId, f, 10, pi / 6, fullTurn(-25, 5)); },
         "Current conical domain must remain finite and exclude its apex"},
        {[&] {
             (void)SphericalSurface(elementaryId, f, 1, {{0, 7}, {0, 1}});
         },
         "Spherical surface angular domain cannot exceed one period"},
        {[&] { (void)SphericalSurface(elementaryId, f, 1, fullTurn(-pi / 2 - 1e-9, pi / 2)); },
         "Spherical surface latitude domain must remain within the poles"},
        {[&] { (void)SphericalSurface(elementaryId, f, -1, fullTurn(0, 1)); },
         "Sphere radius must be finite and positive"},
        {[&] {
             (void)ToroidalSurface(elementaryId, f, 5, 2, {{0, 1}, {0, 7}});
         },
         "Toroidal surface domains cannot exceed one period"},
        {[&] { (void)ToroidalSurface(elementaryId, f, 5, INFINITY, fullTurn(0, 1)); },
         "Torus radii must be finite and positive"},
        {[&] { (void)ToroidalSurface(elementaryId, f, 1, 2, fullTurn(-2.1, 2.1)); },
         "Spindle torus domain must remain on its outer part, away from the axis"},
        {[&] { (void)ToroidalSurface(elementaryId, f, 1, 2, fullTurn(2.5, 3.5)); },
         "Spindle torus domain must remain on its outer part, away from the axis"},
    };
    for (const Case& c : cases) EXPECT_THROW_TEXT(c.build(), std::invalid_argument, c.message);

    EXPECT_NO_THROW(ConicalSurface(elementaryId, f, 10, pi / 6, fullTurn(-19, 5)));
    EXPECT_NO_THROW(SphericalSurface(elementaryId, f, 1, fullTurn(-pi / 2, pi / 2)));
    EXPECT_NO_THROW(ToroidalSurface(elementaryId, f, 5, 2, fullTurn(-pi, pi)));
    EXPECT_NO_THROW(ToroidalSurface(elementaryId, f, 1, 2, fullTurn(-2, 2)));
    EXPECT_NO_THROW(ToroidalSurface(elementaryId, f, 1, 2, fullTurn(4.5, 8)));  // centred on 2 pi
}

TEST(ElementarySurfaceTest, DomainChecksOfEvaluation) {
    const AxisPlacement3 f = standardFrame();
    const CylindricalSurface cylinder(elementaryId, f, 1, fullTurn(0, 10));
    const SurfaceEvaluation wrapped = cylinder.evaluate(2 * pi, 0);
    expectNear(wrapped.point, 1, 0, 0, 1e-15);
    EXPECT_THROW_TEXT(cylinder.evaluate(-0.1, 0), std::out_of_range,
                      "Cylinder parameter is outside its angular domain");
    EXPECT_NO_THROW((void)cylinder.evaluatePeriodic(-0.1, 0));
    EXPECT_THROW_TEXT(cylinder.evaluatePeriodic(0, 11), std::out_of_range,
                      "Cylinder parameters are outside the finite axial domain");
    EXPECT_THROW_TEXT(cylinder.evaluatePeriodic(nan, 1), std::out_of_range,
                      "Cylinder parameters are outside the finite axial domain");

    const ConicalSurface cone(elementaryId, f, 1, 0.3, fullTurn(0, 1));
    EXPECT_THROW_TEXT(cone.evaluate(7, 0), std::out_of_range, "Cone parameter is outside its angular domain");
    EXPECT_THROW_TEXT(cone.evaluatePeriodic(7, 2), std::out_of_range,
                      "Cone parameters are outside the finite axial domain");

    const SphericalSurface sphere(elementaryId, f, 1, fullTurn(0, 1));
    EXPECT_THROW_TEXT(sphere.evaluate(nan, 0), std::out_of_range, "Sphere parameter is outside its angular domain");
    EXPECT_THROW_TEXT(sphere.evaluatePeriodic(0, -0.5), std::out_of_range,
                      "Sphere parameters are outside the finite latitude domain");

    const ToroidalSurface torus(elementaryId, f, 3, 1, {{0, 1}, {0, 1}});
    EXPECT_THROW_TEXT(torus.evaluate(0.5, 2), std::out_of_range,
                      "Torus parameters are outside the finite periodic domains");
    EXPECT_NO_THROW((void)torus.evaluatePeriodic(50, -40));
    EXPECT_THROW_TEXT(torus.evaluatePeriodic(0, INFINITY), std::invalid_argument, "Torus parameters must be finite");

    const PlanarSurface plane(elementaryId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    EXPECT_THROW_TEXT(plane.evaluate(nan, 0), std::invalid_argument, "Surface parameters must be finite");
    EXPECT_THROW_TEXT(plane.point(0, INFINITY), std::invalid_argument, "Surface parameters must be finite");
}

TEST(ElementarySurfaceTest, SpherePoleKeepsItsNormal) {
    const SphericalSurface sphere(elementaryId, standardFrame(), 2, fullTurn(-pi / 2, pi / 2));
    const SurfaceEvaluation pole = sphere.evaluate(1.0, pi / 2);
    EXPECT_LT(pole.derivativeU.length(), 1e-15);
    expectNear(pole.normal.vector(), 0, 0, 1, 1e-15);
    EXPECT_EQ(sphere.latitudeOf(Point3(0, 0, 2.0000001)), pi / 2);  // clamped
    EXPECT_EQ(sphere.signedDistance(Point3(0, 0, 0)), -2.0);
}

TEST(ElementarySurfaceTest, PointFunctionsOnAndOffTheAxis) {
    const AxisPlacement3 f = skewFrame();
    const Point3 o = f.origin();
    EXPECT_NEAR(angleAboutSurfaceAxis(f, o - f.xDirection().vector()), pi, 1e-15);
    EXPECT_NEAR(angleAboutSurfaceAxis(f, o - f.yDirection().vector()), 3 * pi / 2, 1e-15);
    EXPECT_EQ(angleAboutSurfaceAxis(f, o), 0.0);

    const CylindricalSurface cylinder(elementaryId, f, 3, fullTurn(0, 1));
    EXPECT_NEAR(cylinder.signedDistance(o + f.axis().vector() * 5), -3, 1e-14);
    EXPECT_THROW_TEXT(cylinder.normalAt(o + f.axis().vector() * 5), std::invalid_argument,
                      "Direction must have non-zero magnitude");
    const AxisPlacement3 far(Point3(1e308, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const CylindricalSurface farCylinder(elementaryId, far, 3, fullTurn(0, 1));
    EXPECT_THROW_TEXT(farCylinder.signedDistance(Point3(-1e308, 0, 0)), std::invalid_argument,
                      "Geometry coordinates must be finite");
}

TEST(PlanarSurfaceTest, FrameFromReferenceAndFromStorage) {
    const PlanarSurface plane(elementaryId, Point3(1, 2, 3), Direction3(0, 0, 1), Direction3(1, 0, 1));
    expectNear(plane.placement().xDirection().vector(), 1, 0, 0, 1e-15);
    expectNear(plane.placement().yDirection().vector(), 0, 1, 0, 1e-15);
    const SurfaceEvaluation e = plane.evaluate(2, -1);
    expectNear(e.point, 3, 1, 3, 0);
    expectNear(e.normal.vector(), 0, 0, 1, 0);
    EXPECT_THROW_TEXT(PlanarSurface(elementaryId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(0, 0, -1)),
                      std::invalid_argument, "Plane reference direction cannot be parallel to its normal");
    EXPECT_THROW_TEXT(PlanarSurface(SurfaceId(1, 0), Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                      std::invalid_argument, "Surface ID must be valid");

    // A stored frame comes back with its bits, even when rebuilding it by
    // projection would round differently.
    const Direction3 normal(1, 2, 3);
    const AxisPlacement3 stored(Point3(0, 0, 0), normal, Direction3(3, -1, 0.3));
    const PlanarSurface restored =
        PlanarSurface::fromStoredFrame(elementaryId, Point3(0, 0, 0), normal, stored.xDirection());
    EXPECT_EQ(restored.placement().xDirection(), stored.xDirection());
    EXPECT_EQ(restored.placement().axis(), normal);
}

TEST(AnalyticSurfaceTest, KindIdentityAndCopiesUnderAnotherIdentity) {
    const AxisPlacement3 f = standardFrame();
    const AnalyticSurface surfaces[] = {
        PlanarSurface(elementaryId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
        CylindricalSurface(elementaryId, f, 1, fullTurn(0, 1)),
        ConicalSurface(elementaryId, f, 1, 0.5, fullTurn(0, 1)),
        SphericalSurface(elementaryId, f, 1, fullTurn(0, 1)),
        ToroidalSurface(elementaryId, f, 3, 1, fullTurn(0, 1)),
    };
    for (std::size_t k = 0; k < std::size(surfaces); ++k) {
        EXPECT_EQ(static_cast<std::size_t>(surfaces[k].kind()), k);
        EXPECT_EQ(surfaces[k].id(), elementaryId);
        const AnalyticSurface copy = surfaces[k].withId(SurfaceId(9, 9));
        EXPECT_EQ(copy.id(), SurfaceId(9, 9));
        EXPECT_EQ(copy.kind(), surfaces[k].kind());
        EXPECT_THROW_TEXT(surfaces[k].withId(SurfaceId(0, 3)), std::invalid_argument, "Surface identity must be valid");
    }
    const CylindricalSurface& source = std::get<CylindricalSurface>(surfaces[1].value());
    const AnalyticSurface renamed = surfaces[1].withId(SurfaceId(4, 4));
    const CylindricalSurface& copy = std::get<CylindricalSurface>(renamed.value());
    EXPECT_EQ(copy.withId(elementaryId), source);  // equal in everything but the identity
}

}  // namespace
}  // namespace morvi::geometry
