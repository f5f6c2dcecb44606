// Normals at regular and singular points and the clamped evaluations behind
// them: the surface's own normal where du x dv exists, the limit normal at
// poles and collapsed spline edges (against the reference library's normal
// estimate), and the domain snaps.

#include "display/tessellation/surface_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "display/tessellation/parameter_snap.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/vector_angle.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "geometry/surfaces/toroidal_surface.h"

#if MORVI_TEST_WITH_OCCT
#include <GeomLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt2d.hxx>
#endif

#include "tests/display/display_test_support.h"
#include "tests/display/tessellation/reference_bezier_patch.h"

namespace morvi::display {
namespace {

using testing::errorOf;
using testing::kPi;

using geometry::Direction3;
using geometry::ParameterDomain;
using geometry::Point3;
using geometry::SurfaceParameterDomain;
using geometry::Vector3;

geometry::AxisPlacement3 tiltedPlacement(Point3 origin) {
    return geometry::AxisPlacement3(origin, Direction3(1.0, 2.0, 2.0), Direction3(2.0, -1.0, 0.0));
}

bool sameBits(const Direction3& a, const Direction3& b) {
    const Vector3 va = a.vector();
    const Vector3 vb = b.vector();
    return std::memcmp(&va, &vb, sizeof va) == 0;
}

TEST(SurfaceNormalsTest, SpherePoleNormalIsTheAxisAndDeterministic) {
    const SurfaceParameterDomain domain{{0.0, 2.0 * kPi}, {-kPi / 2.0, kPi / 2.0}};
    const geometry::SphericalSurface sphere({1, 1}, tiltedPlacement({1.0, -2.0, 3.0}), 2.5, domain);
    for (const double pole : {kPi / 2.0, -kPi / 2.0}) {
        const Direction3 first = inwardSurfaceNormal(sphere, 1.1, pole, domain);
        const Direction3 again = inwardSurfaceNormal(sphere, 1.1, pole, domain);
        EXPECT_TRUE(sameBits(first, again));
        const Vector3 axis = sphere.placement().axis().vector() * (pole > 0 ? 1.0 : -1.0);
        const double tangentLength = geometry::cross(first.vector(), sphere.placement().axis().vector()).length();
        EXPECT_LT(tangentLength, 1e-6) << "parallel to the axis";
        // du x dv of this sphere points outward: along +axis at the north
        // pole, along -axis at the south pole.
        EXPECT_GT(geometry::dot(first.vector(), axis), 0.0);
        // The first nudged candidate (u is inside, so only v moves).
        const double inside = pole > 0 ? pole - kPi * 1e-7 : pole + kPi * 1e-7;
        EXPECT_TRUE(sameBits(first, *surfaceNormalAt(sphere, 1.1, inside)));
    }
    EXPECT_FALSE(surfaceNormalAt(sphere, 1.1, kPi / 2.0).has_value()) << "no regular normal at the pole";
}

TEST(SurfaceNormalsTest, RegularNormalIsTheSurfaceNormal) {
    const SurfaceParameterDomain domain{{0.0, 2.0 * kPi}, {-kPi / 2.0, kPi / 2.0}};
    const geometry::SphericalSurface sphere({1, 1}, tiltedPlacement({1.0, -2.0, 3.0}), 2.5, domain);
    for (const auto& [u, v] : {std::pair{0.3, 0.2}, std::pair{4.0, -1.2}, std::pair{-7.0, 1.0}}) {
        const Direction3 normal = inwardSurfaceNormal(sphere, u, v, domain);
        const Point3 point = surfacePointAt(sphere, u, v);
        EXPECT_LT(geometry::angleBetween(normal.vector(), sphere.normalAt(point).vector()), 1e-14);
    }
}

TEST(SurfaceNormalsTest, NaNParametersAreRefusedBeforeEvaluation) {
    const SurfaceParameterDomain domain{{0.0, 2.0 * kPi}, {-kPi / 2.0, kPi / 2.0}};
    const geometry::SphericalSurface sphere({1, 1}, tiltedPlacement({0, 0, 0}), 1.0, domain);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(errorOf([&] { (void)inwardSurfaceNormal(sphere, nan, kPi / 2.0, domain); }),
              "Parameter-space point must be finite");
    EXPECT_EQ(errorOf([&] { (void)inwardSurfaceNormal(sphere, 0.5, nan, domain); }),
              "Parameter-space point must be finite");
}

TEST(SurfaceNormalsTest, CylinderSnapsOnlyAHairOutsideItsAxialDomain) {
    const SurfaceParameterDomain domain{{0.0, 2.0 * kPi}, {-1.0, 3.0}};
    const geometry::CylindricalSurface cylinder({1, 2}, tiltedPlacement({4.0, 0.0, 0.0}), 2.0, domain);
    // s = max(1, radius, |origin|, |v lower|, |v upper|) = 4.
    const double s = 4.0;
    const auto atUpper = surfaceEvaluationAt(cylinder, 0.7, 3.0);
    const auto hair = surfaceEvaluationAt(cylinder, 0.7, 3.0 + 1e-15 * s);
    EXPECT_EQ(hair.point, atUpper.point);
    const auto below = surfaceEvaluationAt(cylinder, 0.7, -1.0 - 1e-15 * s);
    EXPECT_EQ(below.point, surfaceEvaluationAt(cylinder, 0.7, -1.0).point);
    EXPECT_EQ(errorOf([&] { (void)surfaceEvaluationAt(cylinder, 0.7, 3.0 + 1e-6 * s); }),
              "Cylinder parameters are outside the finite axial domain");
    // Any angle is accepted.
    EXPECT_NO_THROW((void)surfaceEvaluationAt(cylinder, -40.0, 1.0));
}

TEST(SurfaceNormalsTest, TorusIsEvaluatedWhereAsked) {
    const SurfaceParameterDomain domain{{0.0, kPi / 2.0}, {0.0, kPi}};
    const geometry::ToroidalSurface torus({1, 3}, tiltedPlacement({0, 0, 0}), 5.0, 1.0, domain);
    // Far outside both domains: the periodic evaluation there, not a clamp.
    const double u = 4.0;
    const double v = -2.5;
    const Direction3 normal = inwardSurfaceNormal(torus, u, v, domain);
    const auto evaluation = torus.evaluatePeriodic(u, v);
    EXPECT_LT(geometry::angleBetween(normal.vector(),
                                     geometry::cross(evaluation.derivativeU, evaluation.derivativeV)),
              1e-15);
}

TEST(SurfaceNormalsTest, SnapToDomainMovesOnlyAHair) {
    const ParameterDomain unit{0.0, 1.0};
    const ParameterDomain large{-1000.0, 8.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double x;
        ParameterDomain domain;
        double expected;
    } cases[] = {
        {0.5, unit, 0.5},
        {-0x1p-44, unit, 0.0},
        {1.0 + 0x1p-44, unit, 1.0},
        {-0x1p-43, unit, -0x1p-43},
        {1.0 + 0x1p-43, unit, 1.0 + 0x1p-43},
        {-1000.0 - 500.0 * 0x1p-44, large, -1000.0},
        {8.0 + 900.0 * 0x1p-44, large, 8.0},
        {8.0 + 1100.0 * 0x1p-44, large, 8.0 + 1100.0 * 0x1p-44},
    };
    for (const auto& c : cases) EXPECT_EQ(snapParameterToDomain(c.x, c.domain), c.expected) << c.x;
    EXPECT_TRUE(std::isnan(snapParameterToDomain(nan, unit)));
    // A size above the domain's bounds widens the hair.
    EXPECT_EQ(snapParameterToDomain(1.0 + 3.0 * 0x1p-44, unit, 4.0), 1.0);
    EXPECT_EQ(snapParameterToDomain(1.0 + 5.0 * 0x1p-44, unit, 4.0), 1.0 + 5.0 * 0x1p-44);
}

// A bicubic patch whose u = 0 row of control points is one point: the edge
// collapses to a pole of the patch.
geometry::BSplineSurface collapsedPatch() {
    geometry::ControlNet net;
    const Point3 apex{0.0, 0.0, 1.0};
    net.push_back({apex, apex, apex, apex});
    for (int i = 1; i < 4; ++i) {
        std::vector<Point3> row;
        for (int j = 0; j < 4; ++j) {
            const double angle = 0.3 + 0.35 * j;
            const double radius = 0.4 * i;
            row.push_back({radius * std::cos(angle), radius * std::sin(angle), 1.0 - 0.12 * i * i + 0.05 * j});
        }
        net.push_back(row);
    }
    return geometry::BSplineSurface({1, 5}, 3, 3, net, {0.0, 1.0}, {4, 4}, {0.0, 1.0}, {4, 4}, false, false, false,
                                    false);
}

TEST(SurfaceNormalsTest, CollapsedSplineEdgeTakesTheNormalJustInside) {
    const geometry::BSplineSurface patch = collapsedPatch();
    const SurfaceParameterDomain& domain = patch.domain();
    for (const double v : {0.0, 0.25, 0.6, 1.0}) {
        EXPECT_FALSE(surfaceNormalAt(patch, 0.0, v).has_value());
        const Direction3 normal = inwardSurfaceNormal(patch, 0.0, v, domain);
        const double insideV = v <= 1e-7 ? 1e-7 : v > 1.0 - 1e-7 ? 1.0 - 1e-7 : v;
        EXPECT_TRUE(sameBits(normal, *surfaceNormalAt(patch, 1e-7, insideV)));
#if MORVI_TEST_WITH_OCCT
        const Handle(Geom_BSplineSurface) reference = testing::referenceBezierPatch(patch);
        gp_Dir expected;
        const Standard_Integer status = GeomLib::NormEstim(reference, gp_Pnt2d(0.0, v), 1e-9, expected);
        ASSERT_LE(status, 1) << "the reference found a normal at v = " << v;
        EXPECT_LT(geometry::angleBetween(normal.vector(), Vector3(expected.X(), expected.Y(), expected.Z())), 1e-5)
            << v;
#endif
    }
}

TEST(SurfaceNormalsTest, PatchCollapsedToACurveHasNoNormal) {
    geometry::ControlNet net;
    for (int i = 0; i < 4; ++i) {
        const Point3 p{static_cast<double>(i), 0.5 * i * i, 0.0};
        net.push_back({p, p, p, p});
    }
    const geometry::BSplineSurface line({1, 6}, 3, 3, net, {0.0, 1.0}, {4, 4}, {0.0, 1.0}, {4, 4}, false, false,
                                        false, false);
    EXPECT_EQ(errorOf([&] { (void)inwardSurfaceNormal(line, 0.5, 0.5, line.domain()); }),
              "B-spline surface singularity has no deterministic inward normal");
}

}  // namespace
}  // namespace morvi::display
