#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/primitives/transform3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/trims/face_fixtures.h"
#include "topology/classification/patch_projection.h"
#include "topology/classification/prepared_solid_state.h"
#include "topology/classification/ray_crossings.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {
namespace {

using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;
using trimtest::FaceTrimBuilder;
using trimtest::pi;
using trimtest::uvSegment;

using trimtest::uvRectangle;
using trimtest::zFrame;

// A prepared single-face "solid" on `surface` bounded by a parameter
// rectangle, for exercising one face's crossings.
PreparedNativeSolid singleFace(const geometry::AnalyticSurface& surface, const std::array<double, 4>& box) {
    FaceTrimBuilder b(61);
    const geometry::AnalyticSurface placed = surface.withId(b.nextId<SurfaceId>());
    b.addSurface(placed);
    const FaceId face = b.addFace(
        placed.id(), {b.addUvBound(placed, uvRectangle(box[0], box[2], box[1], box[3]), FaceBoundRole::outer)});
    const ShellId shell = b.nextId<ShellId>();
    b.storage.shells.push_back({shell, {face}, ShellRole::outer, true, std::nullopt});
    const BodyId body = b.nextId<BodyId>();
    b.storage.bodies.push_back({body, {shell}, true, std::nullopt});
    return PreparedNativeSolid(b.build(), body, {}, {}, {}, true, true);
}

struct RayOutcome {
    FaceCrossing result;
    std::uint64_t count;
};

RayOutcome crossAnalytic(const PreparedNativeSolid& solid, const Point3& p, const Vector3& d, double extent = 100) {
    static const SolidCancel never = [] { return false; };
    const double eps = solid.state().linearTolerance;
    const SolidRay ray{p, d, extent, eps, eps / 1024, 200000, &never};
    std::uint64_t count = 0;
    const FaceCrossing result = analyticRayCrossings(solid.state().faces.front(), ray, count);
    return {result, count};
}

TEST(RayCrossingTest, AnalyticFacesCrossAbandonOrMissAsTheGeometryDemands) {
    GeometryRevisionScope scope(21);
    const double eps = 1e-5;
    const PreparedNativeSolid plane =
        singleFace(geometry::PlanarSurface(SurfaceId(1, 1), Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                   {-5, 5, -5, 5});
    ASSERT_EQ(plane.failureCode(), "") << plane.failureMessage();
    const PreparedNativeSolid sphere =
        singleFace(geometry::SphericalSurface(SurfaceId(1, 1), zFrame, 2.0, {{0, 2 * pi}, {-pi / 2, pi / 2}}),
                   {0, 2 * pi, -pi / 2, pi / 2});
    ASSERT_EQ(sphere.failureCode(), "") << sphere.failureMessage();
    // Only the upper nappe (heights 0 to 2 cos 0.3) belongs to the face.
    const PreparedNativeSolid cone = singleFace(
        geometry::ConicalSurface(SurfaceId(1, 1), zFrame, 1.0, 0.3, {{0, 2 * pi}, {0, 2}}), {0, 2 * pi, 0, 2});
    ASSERT_EQ(cone.failureCode(), "") << cone.failureMessage();
    const PreparedNativeSolid cylinder = singleFace(
        geometry::CylindricalSurface(SurfaceId(1, 1), zFrame, 1.0, {{0, 2 * pi}, {0, 3}}), {0, 2 * pi, 0, 3});
    ASSERT_EQ(cylinder.failureCode(), "") << cylinder.failureMessage();

    struct Case {
        const char* name;
        const PreparedNativeSolid* solid;
        Point3 p;
        Vector3 d;
        FaceCrossing result;
        std::uint64_t count;
    };
    const std::vector<Case> cases = {
        {"plane crossed", &plane, Point3(1, 1, -1), Vector3(0, 0.6, 0.8), FaceCrossing::finished, 1},
        {"plane crossed outside its trims", &plane, Point3(9, 1, -1), Vector3(0, 0, 1), FaceCrossing::finished, 0},
        {"parallel to the plane within half a tolerance", &plane, Point3(0, 0, eps / 2), Vector3(1, 0, 0),
         FaceCrossing::abandoned, 0},
        {"parallel to the plane two tolerances away", &plane, Point3(0, 0, 2 * eps), Vector3(1, 0, 0),
         FaceCrossing::finished, 0},
        {"plane behind the ray", &plane, Point3(1, 1, 1), Vector3(0, 0, 1), FaceCrossing::finished, 0},
        {"from inside the sphere", &sphere, Point3(0.3, 0.2, 0.1), Vector3(0.6, 0, 0.8), FaceCrossing::finished, 1},
        {"through the sphere", &sphere, Point3(-5, 0.3, 0.2), Vector3(1, 0, 0), FaceCrossing::finished, 2},
        {"tangent to the sphere ahead", &sphere, Point3(-5, 0, 2 + eps / 3), Vector3(1, 0, 0), FaceCrossing::abandoned,
         0},
        {"past the sphere", &sphere, Point3(-5, 0, 2.01), Vector3(1, 0, 0), FaceCrossing::finished, 0},
        {"through the sphere's seam meridian", &sphere, Point3(5, 0, 0.3), Vector3(-1, 0, 0), FaceCrossing::abandoned,
         0},
        {"through the cone's face", &cone, Point3(0, 0.1, 1.0), Vector3(0, 1, 0), FaceCrossing::finished, 1},
        // Along the axis below the apex the ray meets only the mirrored nappe.
        {"cone's mirrored nappe", &cone, Point3(0.05, 0.4, -10), Vector3(0, 0, 1), FaceCrossing::finished, 0},
        {"cylinder crossed twice", &cylinder, Point3(-4, 0.5, 1), Vector3(1, 0, 0), FaceCrossing::finished, 2},
        {"cylinder seam at angle zero", &cylinder, Point3(4, 0, 1), Vector3(-1, 0, 0), FaceCrossing::abandoned, 0},
        {"above the cylinder's face", &cylinder, Point3(-4, 0.5, 4), Vector3(1, 0, 0), FaceCrossing::finished, 0},
    };
    for (const Case& c : cases) {
        const RayOutcome outcome = crossAnalytic(*c.solid, c.p, Direction3(c.d).vector());
        EXPECT_EQ(outcome.result, c.result) << c.name;
        if (c.result == FaceCrossing::finished) {
            EXPECT_EQ(outcome.count, c.count) << c.name;
        }
    }
}

TEST(RayCrossingTest, OlderRevisionPathsForRaysStartingOnPlanesAndCylinders) {
    GeometryRevisionScope scope(15);
    const double eps = 1e-5;
    const SolidCancel never = [] { return false; };
    const PreparedNativeSolid plane =
        singleFace(geometry::PlanarSurface(SurfaceId(1, 1), Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                   {0, 1, 0, 1});
    const PreparedFace& planeFace = plane.state().faces.front();
    const Vector3 leaving = Direction3(1, 0, 1).vector();
    const SolidRay outsideTrims{Point3(3, 0.5, 1e-9), leaving, 50, eps, eps / 1024, 200000, &never};
    EXPECT_EQ(planeOriginCheck(planeFace, outsideTrims), FaceCrossing::finished);
    const SolidRay insideTrims{Point3(0.5, 0.5, 1e-9), leaving, 50, eps, eps / 1024, 200000, &never};
    EXPECT_EQ(planeOriginCheck(planeFace, insideTrims), FaceCrossing::handedOn);
    const SolidRay grazing{Point3(3, 0.5, 1e-9), Direction3(1, 0, 0.01).vector(), 50, eps, eps / 1024, 200000, &never};
    EXPECT_EQ(planeOriginCheck(planeFace, grazing), FaceCrossing::handedOn);

    // A band over angles 0.5 to 2 pi - 0.5: the ray starts on the cylinder in
    // the gap and crosses the band on the far side.
    const PreparedNativeSolid band =
        singleFace(geometry::CylindricalSurface(SurfaceId(1, 1), zFrame, 1.0, {{0.5, 2 * pi - 0.5}, {0, 3}}),
                   {0.5, 2 * pi - 0.5, 0, 3});
    ASSERT_EQ(band.failureCode(), "") << band.failureMessage();
    std::uint64_t count = 0;
    const SolidRay across{Point3(1, 0, 1), Vector3(-1, 0, 0), 50, eps, eps / 1024, 200000, &never};
    EXPECT_EQ(cylinderOriginPath(band.state().faces.front(), across, count), FaceCrossing::finished);
    EXPECT_EQ(count, 1u);
    const SolidRay onBand{Point3(-1, 0, 1), Vector3(1, 0, 0), 50, eps, eps / 1024, 200000, &never};
    EXPECT_EQ(cylinderOriginPath(band.state().faces.front(), onBand, count), FaceCrossing::handedOn);
}

TEST(RayCrossingTest, TorusCrossingsAndRootIsolation) {
    GeometryRevisionScope scope(21);
    const geometry::ToroidalSurface ring(SurfaceId(1, 1), zFrame, 10.0, 2.0, {{0, 2 * pi}, {0, 2 * pi}});
    const auto outward = torusRayCrossings(ring, Point3(10, 0, 0), Vector3(1, 0, 0), 100, 1e-5);
    ASSERT_TRUE(outward.has_value());
    ASSERT_EQ(outward->size(), 1u);
    EXPECT_NEAR(outward->front(), 2.0, 1e-12);

    const auto throughHole = torusRayCrossings(ring, Point3(0, 0, -50), Vector3(0, 0, 1), 100, 1e-5);
    ASSERT_TRUE(throughHole.has_value());
    EXPECT_TRUE(throughHole->empty());

    const auto across = torusRayCrossings(ring, Point3(-20, 0, 0), Vector3(1, 0, 0), 100, 1e-5);
    ASSERT_TRUE(across.has_value());
    ASSERT_EQ(across->size(), 4u);
    const double expected[4] = {8, 12, 28, 32};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((*across)[static_cast<std::size_t>(i)], expected[i], 1e-9);

    EXPECT_FALSE(torusRayCrossings(ring, Point3(-20, 0, 2 + 3e-6), Vector3(1, 0, 0), 100, 1e-5).has_value())
        << "grazing the top of the tube";
    EXPECT_FALSE(torusRayCrossings(ring, Point3(-20, 12 - 1e-6, 0), Vector3(1, 0, 0), 100, 1e-5).has_value())
        << "grazing the outer equator";
    const auto beyond = torusRayCrossings(ring, Point3(-20, 12 + 1e-6, 0), Vector3(1, 0, 0), 100, 1e-5);
    ASSERT_TRUE(beyond.has_value()) << "a line beyond the bounding sphere meets nothing";
    EXPECT_TRUE(beyond->empty());
    const auto far = torusRayCrossings(ring, Point3(-20, 0, 2.5), Vector3(1, 0, 0), 100, 1e-5);
    ASSERT_TRUE(far.has_value());
    EXPECT_TRUE(far->empty());

    const std::vector<double> unitRoots = realPolynomialRoots({-1, 0, 1}, -2, 2);
    ASSERT_EQ(unitRoots.size(), 2u);
    EXPECT_NEAR(unitRoots[0], -1, 1e-15);
    EXPECT_NEAR(unitRoots[1], 1, 1e-15);
    EXPECT_TRUE(realPolynomialRoots({0, 0, 1}, -1, 1).empty()) << "an even root has no sign change";
    EXPECT_EQ(realPolynomialRoots({0, 1}, 0, 1), std::vector<double>{0.0}) << "a root at the lower bound is exact";
    EXPECT_TRUE(realPolynomialRoots({5}, -1, 1).empty());
    EXPECT_EQ(polynomialDerivative({7, 3, 5, 2}), (std::vector<double>{3, 10, 6}));
    const std::vector<double> cubic = realPolynomialRoots({6, -11, 6, -1}, 0, 10);  // (1 - s)(2 - s)(3 - s)
    ASSERT_EQ(cubic.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(cubic[static_cast<std::size_t>(i)], i + 1.0, 1e-12);
}

TEST(RayCrossingTest, SpindleTorusInnerSheetIsOutsideFromRevisionTwenty) {
    const geometry::ToroidalSurface spindle(SurfaceId(1, 1), zFrame, 1.0, 2.0, {{0, 2 * pi}, {-2.0, 2.0}});
    // On the axis at height sqrt(3): on both the inner lemon and the outer apple.
    const Point3 lemon(0.2, 0, 1.6);  // near the inner sheet
    const Point3 apple(2.5, 0, 1.2);  // near the outer sheet
    {
        GeometryRevisionScope scope(20);
        EXPECT_TRUE(onSpindleInnerSheet(spindle, lemon));
        EXPECT_FALSE(onSpindleInnerSheet(spindle, apple));
    }
    GeometryRevisionScope scope(19);
    EXPECT_FALSE(onSpindleInnerSheet(spindle, lemon));
    const geometry::ToroidalSurface ring(SurfaceId(1, 1), zFrame, 3.0, 1.0, {{0, 2 * pi}, {0, 2 * pi}});
    GeometryRevisionScope later(21);
    EXPECT_FALSE(onSpindleInnerSheet(ring, Point3(2.1, 0, 0.1)));
    EXPECT_NEAR(torusSignedDistance(ring, Point3(5, 0, 0)), 1.0, 1e-15);
    EXPECT_NEAR(torusSignedDistance(ring, Point3(0, 3, 0.25)), -0.75, 1e-15);
}

TEST(RayCrossingTest, CertifiedCrossingBudgetsEndAsTheRevisionSays) {
    // The spline lens's bump needs the certified intersection at any revision.
    FaceTrimBuilder b(62);
    geometry::ControlNet net;
    for (int i = 0; i < 4; ++i) {
        std::vector<Point3> row;
        for (int j = 0; j < 4; ++j) row.emplace_back(i, j, (i == 1 || i == 2) && (j == 1 || j == 2) ? 2.0 : 0.0);
        net.push_back(row);
    }
    const geometry::BSplineSurface bump(b.nextId<SurfaceId>(), 3, 3, net, {0.0, 1.0}, {4, 4}, {0.0, 1.0}, {4, 4}, false,
                                        false, false, false);
    b.addSurface(bump);
    const FaceId top = b.addFace(bump.id(), {b.addUvBound(bump, uvRectangle(0, 0, 1, 1), FaceBoundRole::outer)});
    const ShellId shell = b.nextId<ShellId>();
    b.storage.shells.push_back({shell, {top}, ShellRole::outer, true, std::nullopt});
    const BodyId body = b.nextId<BodyId>();
    b.storage.bodies.push_back({body, {shell}, true, std::nullopt});
    const auto brep = b.build();
    for (std::uint32_t revision : {18u, 19u}) {
        GeometryRevisionScope scope(revision);
        const PreparedNativeSolid solid(brep, body, {}, {256, 3, 512, 200000}, {}, true, true);
        const NativeSolidClassification r = solid.classify(Point3(1.5, 1.5, 0.5), {});
        EXPECT_EQ(r.code, "union_budget") << revision << ": " << r.message;
        EXPECT_TRUE(r.message.ends_with(" steps")) << r.message;
        EXPECT_NE(r.message.find(" on surface kind 5 after "), std::string::npos) << r.message;
    }
    GeometryRevisionScope scope(21);
    const PreparedNativeSolid roomy(brep, body, {}, {}, {}, true, true);
    EXPECT_EQ(roomy.classify(Point3(1.5, 1.5, 0.5), {}).location, SolidPointLocation::inside);
    EXPECT_EQ(roomy.classify(Point3(1.5, 1.5, 1.5), {}).location, SolidPointLocation::outside);
}

TEST(RayCrossingTest, PreparationBoxesBoundsAndMetric) {
    GeometryRevisionScope scope(21);
    const auto box = testing::makeBox(7, 2, 3, 4);
    const PreparedNativeSolid solid(box.brep, box.body, {}, {}, {}, true, false);
    ASSERT_EQ(solid.state().faces.size(), 6u);
    for (const PreparedFace& face : solid.state().faces) {
        // A plane's parameter box is its trim box, not the plane's unbounded domain.
        EXPECT_LT(face.parameterBox[1] - face.parameterBox[0], 4.0 + 1e-9);
        EXPECT_GT(face.metricBound, 0.0);
        EXPECT_DOUBLE_EQ(face.uvTolerance, 1e-5 / (16 * face.metricBound));
    }
    const auto& bounds = solid.state().bounds;
    EXPECT_LE(bounds.minimum().x(), 0.0);
    EXPECT_GE(bounds.maximum().z(), 4.0);
    EXPECT_LT(bounds.maximum().z(), 4.0 + 1e-9);
    EXPECT_EQ(solid.state().linearTolerance, 1e-5);
}

TEST(PatchProjectionTest, EnclosuresHoldTheProjectedPatchAndRefuseOverflow) {
    EXPECT_EQ(nextBelow(0.0), -4.9406564584124654e-324);
    EXPECT_EQ(nextAbove(-0.0), 4.9406564584124654e-324);
    EXPECT_EQ(nextAbove(1.0), 1.0 + std::ldexp(1.0, -52));
    EXPECT_EQ(nextBelow(1.0), 1.0 - std::ldexp(1.0, -53));
    EXPECT_EQ(nextAbove(std::numeric_limits<double>::max()), std::numeric_limits<double>::infinity());
    EXPECT_THROW((void)nextBelow(std::numeric_limits<double>::quiet_NaN()), std::runtime_error);

    const geometry::PlanarSurface plane(SurfaceId(1, 1), Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const geometry::AnalyticSurface surface = plane;
    const geometry::Transform3 identity = geometry::Transform3::identity();
    const Point3 origin(0, 0, 0);
    const Direction3 xAxis(1, 0, 0);
    const PatchProjection point = enclosePatchProjection({identity, origin, xAxis}, surface, {0.3, 0.3}, {0.7, 0.7});
    EXPECT_LE(point.lo, 0.3);
    EXPECT_GE(point.hi, 0.3);
    EXPECT_LT(point.hi - point.lo, 1e-14);
    EXPECT_EQ(point.surface, &surface);

    // Placed: rotated a quarter turn about z and moved by (5, 0, 0); seen
    // from (1, 1, 1) along y, the patch [0, 2] x [0, 1] projects onto
    // (T p - o) . y = x - 1 for x in [0, 2], that is [-1, 1].
    const geometry::Transform3 turn =
        geometry::Transform3::fromMatrix({0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const Point3 viewer(1, 1, 1);
    const Direction3 yAxis(0, 1, 0);
    const PatchProjection patch = enclosePatchProjection({turn, viewer, yAxis}, surface, {0, 2}, {0, 1});
    EXPECT_LE(patch.lo, -1.0);
    EXPECT_GE(patch.hi, 1.0);
    EXPECT_LT(patch.hi - patch.lo, 2.0 + 1e-12);

    const geometry::Transform3 huge =
        geometry::Transform3::fromMatrix({1e300, 0, 0, 0, 0, 1e300, 0, 0, 0, 0, 1e-300, 0, 0, 0, 0, 1});
    const PatchProjection far = enclosePatchProjection({identity, origin, xAxis}, surface, {0, 1e10}, {0, 1});
    EXPECT_GE(far.hi, 1e10);
    EXPECT_THROW((void)enclosePatchProjection({huge, origin, xAxis}, surface, {0, 1e10}, {0, 1}), std::runtime_error);
}

}  // namespace
}  // namespace morvi::topology
