#include "topology/copy/placed_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology {
namespace {

using geometry::AnalyticCurve;
using geometry::AnalyticSurface;
using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Transform3;
using geometry::Vector3;

using std::numbers::pi;

AxisPlacement3 skewFrame() { return AxisPlacement3(Point3(1, -2, 3), Direction3(1, 1, 2), Direction3(0, 1, 0)); }

std::vector<AnalyticCurve> everyCurveKind() {
    const CurveId id(1, 1);
    const std::vector<Point3> points{Point3(0, 0, 0), Point3(1, 2, 0), Point3(3, 1, 1), Point3(4, 0, 2)};
    return {
        geometry::StraightLineCurve(id, Point3(1, 2, 3), Direction3(1, -1, 0.5), {-1, 4}),
        geometry::CircularCurve(id, skewFrame(), 2.5, {0.2, 5.0}),
        geometry::EllipticalCurve(id, skewFrame(), 3.0, 1.5, {-1, 2}),
        geometry::BSplineCurve(id, 2, points, {0, 0.5, 1}, {3, 1, 3}, false, false),
        geometry::RationalBSplineCurve(id, 2, points, {0, 0.5, 1}, {3, 1, 3}, {1, 2, 0.5, 1}, false, false),
        geometry::TrimmedCurve(id, geometry::CircularCurve(id, skewFrame(), 1.0, {0, 2 * pi}), {1, 3}, false),
    };
}

std::vector<AnalyticSurface> everySurfaceKind() {
    const SurfaceId id(1, 2);
    const geometry::ControlNet net{{Point3(0, 0, 0), Point3(0, 1, 1), Point3(0, 2, 0)},
                                   {Point3(1, 0, 1), Point3(1, 1, 2), Point3(1, 2, 1)}};
    return {
        geometry::PlanarSurface(id, Point3(1, 1, 1), Direction3(0, 1, 1), Direction3(1, 0, 0)),
        geometry::CylindricalSurface(id, skewFrame(), 2.0, {{0, 2 * pi}, {-1, 3}}),
        geometry::ConicalSurface(id, skewFrame(), 2.0, 0.3, {{0.5, 4.0}, {-1, 2}}),
        geometry::SphericalSurface(id, skewFrame(), 2.0, {{0, pi}, {-1, 1}}),
        geometry::ToroidalSurface(id, skewFrame(), 3.0, 1.0, {{0, 2 * pi}, {0, 2 * pi}}),
        geometry::BSplineSurface(id, 1, 2, net, {0, 1}, {2, 2}, {0, 1}, {3, 3}, false, false, false, false),
        geometry::RationalBSplineSurface(id, 1, 2, net, {0, 1}, {2, 2}, {0, 1}, {3, 3}, {{1, 2, 1}, {1, 0.5, 1}}, false,
                                         false, false, false),
        geometry::RevolutionSurface(id, skewFrame(), ParameterLine(ParameterPoint2(1, 0), {0.5, 1}, {0, 2}),
                                    {{0, pi}, {0, 2}}),
    };
}

Point3 surfacePoint(const AnalyticSurface& surface, double u, double v) {
    return std::visit([&](const auto& s) { return s.evaluate(u, v).point; }, surface.value());
}

Vector3 surfaceNormal(const AnalyticSurface& surface, double u, double v) {
    return std::visit([&](const auto& s) { return s.evaluate(u, v).normal.vector(); }, surface.value());
}

geometry::SurfaceParameterDomain surfaceDomain(const AnalyticSurface& surface) {
    return std::visit(
        [](const auto& s) -> geometry::SurfaceParameterDomain {
            if constexpr (requires { s.domain(); }) {
                return s.domain();
            } else {
                return {{-2, 2}, {-2, 2}};  // a plane is unbounded
            }
        },
        surface.value());
}

void expectSamePoint(const Point3& a, const Point3& b, double tolerance) {
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
    EXPECT_NEAR(a.z(), b.z(), tolerance);
}

Transform3 turnAndShift() {
    const double c = std::cos(0.7), s = std::sin(0.7);
    return Transform3::fromMatrix({c, -s, 0, 5, s, c, 0, -1, 0, 0, 1, 2, 0, 0, 0, 1});
}

MirrorPlacement mirrorIn(const Point3& origin, const Direction3& normal, const Transform3& placement) {
    return MirrorPlacement{origin, normal, placement, true};
}

// Under a placement, and under a mirror, the parametrisation of every curve
// is kept point for point.
TEST(PlacedGeometryTest, CurvesKeepTheirParametrisationUnderPlacementAndMirror) {
    const Transform3 placement = turnAndShift();
    const MirrorPlacement mirror = mirrorIn(Point3(1, 0, 0), Direction3(1, 2, -1), placement);
    for (const AnalyticCurve& curve : everyCurveKind()) {
        SCOPED_TRACE(static_cast<int>(curve.kind()));
        BrepBuilder builder(6, {}, testing::generousLimits());
        const CurveId same = appendTransformedCurve(builder, curve, Transform3::identity());
        const CurveId placed = appendTransformedCurve(builder, curve, placement);
        const CurveId mirrored = appendMirroredCurve(builder, curve, mirror);
        ASSERT_TRUE(builder.diagnostics().empty());
        for (const CurveId& id : {same, placed, mirrored}) {
            EXPECT_EQ(builder.findCurve(id)->kind(), curve.kind());
            EXPECT_EQ(builder.findCurve(id)->domain(), curve.domain());
        }
        const geometry::ParameterDomain domain = curve.domain();
        for (int i = 0; i <= 8; ++i) {
            const double t = std::lerp(domain.lower, domain.upper, i / 8.0);
            const Point3 p = curve.pointAt(t);
            expectSamePoint(builder.findCurve(same)->pointAt(t), p, 1e-12);
            expectSamePoint(builder.findCurve(placed)->pointAt(t), placement.applyToPoint(p), 1e-12);
            expectSamePoint(builder.findCurve(mirrored)->pointAt(t), mirror.mapPoint(p), 1e-12);
        }
    }
}

// The rotational kinds are reflected in u: the image of (u, v) is the new
// point (theta - u, v) with theta the sum of the u domain's ends, and their
// normals follow the mirror; planes and splines keep (u, v) and reverse.
TEST(PlacedGeometryTest, SurfacesMapPointForPointAndReportReversalAndAngleSum) {
    const Transform3 placement = turnAndShift();
    const MirrorPlacement mirror = mirrorIn(Point3(0, 3, 0), Direction3(0.3, 1, 0.2), placement);
    for (const AnalyticSurface& surface : everySurfaceKind()) {
        SCOPED_TRACE(static_cast<int>(surface.kind()));
        BrepBuilder builder(6, {}, testing::generousLimits());
        const SurfaceId placedId = appendTransformedSurface(builder, surface, placement);
        const MirroredSurface mirrored = appendMirroredSurface(builder, surface, mirror);
        ASSERT_TRUE(builder.diagnostics().empty());
        const AnalyticSurface& placed = *builder.brep().findSurface(placedId);
        const AnalyticSurface& image = *builder.brep().findSurface(mirrored.id);
        EXPECT_EQ(image.kind(), surface.kind());

        const geometry::SurfaceParameterDomain domain = surfaceDomain(surface);
        const bool rotational = surface.kind() != geometry::SurfaceKind::planar &&
                                surface.kind() != geometry::SurfaceKind::bspline &&
                                surface.kind() != geometry::SurfaceKind::rationalBSpline;
        EXPECT_EQ(mirrored.reversed, !rotational);
        EXPECT_EQ(mirrored.angleSum.has_value(), rotational);
        if (rotational) {
            EXPECT_EQ(*mirrored.angleSum, domain.u.lower + domain.u.upper);
            EXPECT_EQ(surfaceDomain(image), domain);
        }
        for (double a : {0.1, 0.5, 0.9}) {
            for (double b : {0.2, 0.8}) {
                const double u = std::lerp(domain.u.lower, domain.u.upper, a);
                const double v = std::lerp(domain.v.lower, domain.v.upper, b);
                const Point3 p = surfacePoint(surface, u, v);
                expectSamePoint(surfacePoint(placed, u, v), placement.applyToPoint(p), 1e-11);
                const double imageU = rotational ? *mirrored.angleSum - u : u;
                expectSamePoint(surfacePoint(image, imageU, v), mirror.mapPoint(p), 1e-11);
                const Vector3 mirroredNormal = mirror.mapVector(surfaceNormal(surface, u, v));
                const double agreement = geometry::dot(surfaceNormal(image, imageU, v), mirroredNormal);
                EXPECT_NEAR(agreement, mirrored.reversed ? -1.0 : 1.0, 1e-9);
            }
        }
    }
}

TEST(PlacedGeometryTest, MirroredCylinderAngleSumFollowsItsDomain) {
    const Transform3 identity = Transform3::identity();
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const MirrorPlacement mirror = mirrorIn(Point3(0, 0, 0), Direction3(0, 1, 0), identity);
    BrepBuilder builder(6, {}, testing::generousLimits());
    const auto full = appendMirroredSurface(
        builder, geometry::CylindricalSurface(SurfaceId(1, 1), frame, 1, {{0, 2 * pi}, {0, 1}}), mirror);
    const auto half = appendMirroredSurface(
        builder, geometry::CylindricalSurface(SurfaceId(1, 1), frame, 1, {{0, pi}, {0, 1}}), mirror);
    EXPECT_EQ(*full.angleSum, 2 * pi);
    EXPECT_EQ(*half.angleSum, pi);
    // The half cylinder's seam end at u = 0, (1, 0, z), lies in the mirror
    // plane and maps to u = pi of the new surface.
    expectSamePoint(surfacePoint(*builder.brep().findSurface(half.id), pi, 0.5), Point3(1, 0, 0.5), 1e-12);

    // A circle mirrored in a plane through its centre containing its axis
    // keeps every point and reports the same domain.
    const geometry::CircularCurve circle(CurveId(1, 5), frame, 2.0, {0, 2 * pi});
    const CurveId image =
        appendMirroredCurve(builder, circle, mirrorIn(Point3(0, 0, 0), Direction3(1, 0, 0), identity));
    EXPECT_EQ(builder.findCurve(image)->domain(), circle.domain());
    for (double t : {0.0, 1.0, 2.5, 4.0}) {
        const Point3 p = circle.evaluate(t).point;
        expectSamePoint(builder.findCurve(image)->pointAt(t), Point3(-p.x(), p.y(), p.z()), 1e-12);
    }
}

TEST(PlacedGeometryTest, GeometryLeavingTheFiniteRangeThrowsAndBuilderLimitsAreRecorded) {
    const Transform3 far = Transform3::fromMatrix({1, 0, 0, 1e308, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const geometry::BSplineCurve spline(CurveId(1, 1), 1, {Point3(1e308, 0, 0), Point3(0, 0, 0)}, {0, 1}, {2, 2}, false,
                                        false);
    BrepBuilder builder(6, {}, testing::generousLimits());
    try {
        (void)appendTransformedCurve(builder, spline, far);
        FAIL() << "an infinite control point was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Geometry coordinates must be finite");
    }
    const MirrorPlacement farMirror = mirrorIn(Point3(-1e308, 0, 0), Direction3(1, 0, 0), Transform3::identity());
    EXPECT_THROW((void)appendMirroredCurve(builder, spline, farMirror), std::invalid_argument);
    EXPECT_TRUE(builder.brep().storage.curves.empty());

    BrepLimits limits = testing::generousLimits();
    limits.maxSurfaces = 0;
    BrepBuilder full(6, {}, limits);
    EXPECT_FALSE(appendTransformedSurface(full, everySurfaceKind()[1], turnAndShift()).isValid());
    ASSERT_EQ(full.diagnostics().size(), 1u);
    EXPECT_EQ(full.diagnostics()[0].detail, "B-rep surface limit exceeded");
}

}  // namespace
}  // namespace morvi::topology
