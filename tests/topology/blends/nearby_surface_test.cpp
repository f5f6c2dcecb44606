// The evaluators of the faces beside a blend: warm starts reach the answers
// of cold ones on every kind, spline and revolution answers are nearest
// points (against the reference library's projection where installed), and
// the shared direction helpers refuse what they must.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_side.h"
#include "topology/blends/nearby_surface.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax1.hxx>
#endif

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::NearbySurface;
using geometry::Point3;
using geometry::Vector3;

using std::numbers::pi;

// A point near each fixture surface whose nearest surface point is unique.
Point3 queryPointFor(const std::string& name) {
    if (name == "cylinder") return {3, 2.5, 1};
    if (name == "cone") return {4, 1, 2};
    if (name == "sphere") return {3, 4, 2};
    if (name == "torus") return {7, 1, 1.5};
    if (name == "bspline" || name == "rational") return {4, 5, 1.5};
    if (name == "revolution") return {5.5, 1, 0.5};
    return {1, 2, 3};
}

TEST(NearbySurface, WarmStartsReachTheColdAnswerOnEveryKind) {
    for (const NamedSurface& named : surfacesOfEveryKind()) {
        SCOPED_TRACE(named.name);
        const Point3 first = queryPointFor(named.name);
        for (const Vector3 move : {Vector3(0.01, 0.02, -0.01), Vector3(0.03, -0.02, 0.02)}) {
            const Point3 next = first + move;
            const NearbySurface warm(&named.surface, false);
            (void)warm.signedDistance(first);
            const double warmDistance = warm.signedDistance(next);
            (void)warm.normalNear(first);
            const Vector3 warmNormal = warm.normalNear(next);
            const NearbySurface cold(&named.surface, false);
            const double coldDistance = cold.signedDistance(next);
            const NearbySurface coldForNormal(&named.surface, false);
            const Vector3 coldNormal = coldForNormal.normalNear(next);
            EXPECT_NEAR(warmDistance, coldDistance, 1e-12);
            EXPECT_NEAR((warmNormal - coldNormal).length(), 0.0, 1e-12);
            EXPECT_NEAR(warmNormal.length(), 1.0, 1e-14);
        }
    }
}

TEST(NearbySurface, SplineFeetAreNearestPointsWithTheNormalAlongTheGap) {
    for (const NamedSurface& named : surfacesOfEveryKind()) {
        const std::string name = named.name;
        if (name != "bspline" && name != "rational" && name != "revolution") continue;
        SCOPED_TRACE(name);
        const NearbySurface evaluator(&named.surface, false);
        const Point3 p = queryPointFor(name);
        const double d = evaluator.signedDistance(p);
        const Vector3 n = evaluator.normalNear(p);
        const Point3 foot = p - n * d;
        // The foot lies on the surface: asking for it again gives distance 0.
        const NearbySurface fresh(&named.surface, false);
        EXPECT_NEAR(fresh.signedDistance(foot), 0.0, 1e-10);
        // And no point of a fine parameter grid is nearer.
        const auto domain = geometry::surfaceDomainOf(named.surface);
        ASSERT_TRUE(domain.has_value());
        double nearest = 1e300;
        for (int i = 0; i <= 200; ++i)
            for (int j = 0; j <= 200; ++j) {
                const double u = domain->u.lower + domain->u.width() * i / 200.0;
                const double v = domain->v.lower + domain->v.width() * j / 200.0;
                nearest = std::min(nearest, (geometry::surfacePointAt(named.surface, u, v) - p).length());
            }
        EXPECT_LE(std::abs(d), nearest + 1e-12);
    }
}

TEST(NearbySurface, ExtendedSplinesContinueAlongTheirEdgeTangents) {
    const geometry::AnalyticSurface patch = wavySplinePatch();
    const auto& spline = std::get<geometry::BSplineSurface>(patch.value());
    const geometry::SurfaceEvaluation corner = spline.evaluate(1.0, 0.5);
    // Straight out beyond the u = 1 edge, along its tangent, and a little up
    // the normal.
    const Point3 beyond = corner.point + corner.derivativeU * 0.2 + corner.normal.vector() * 0.3;
    const NearbySurface extended(&patch, true);
    const double d = extended.signedDistance(beyond);
    EXPECT_NEAR(extended.lastParameters().u, 1.2, 1e-9);
    EXPECT_NEAR(extended.lastParameters().v, 0.5, 1e-9);
    EXPECT_NEAR(d, 0.3 * geometry::dot(corner.normal.vector(), corner.normal.vector()), 1e-9);
    EXPECT_NEAR((extended.normalNear(beyond) - corner.normal.vector()).length(), 0.0, 1e-12);
    const NearbySurface bounded(&patch, false);
    (void)bounded.signedDistance(beyond);
    EXPECT_EQ(bounded.lastParameters().u, 1.0);
}

TEST(NearbySurface, PlanesAndRevolutionsSignTheirDistances) {
    const geometry::AnalyticSurface plane = planeThrough({0, 0, 2}, {0, 0, 1});
    const NearbySurface planeSide(&plane, false);
    EXPECT_DOUBLE_EQ(planeSide.signedDistance({1, 1, 5}), 3);
    EXPECT_DOUBLE_EQ(planeSide.signedDistance({1, 1, -1}), -3);
    EXPECT_EQ(planeSide.normalNear({1, 1, -1}), Vector3(0, 0, 1));
    EXPECT_EQ(planeSide.normalNear({1, 1, 5}), Vector3(0, 0, 1));
    // The bulge's profile runs upwards on the outside: its left is towards
    // the axis, where the distance is negative.
    const geometry::AnalyticSurface bulge = bulgeOfRevolution();
    const NearbySurface revolution(&bulge, false);
    EXPECT_LT(revolution.signedDistance({3.5, 0, 0}), 0);
    EXPECT_GT(revolution.signedDistance({6.5, 0, 0}), 0);
    EXPECT_NEAR(revolution.signedDistance({0, 6.5, 0}), revolution.signedDistance({6.5, 0, 0}), 1e-12);
}

TEST(NearbySurface, MissingSurfacesAndDirectionsAreRefused) {
    const NearbySurface none(nullptr, false);
    EXPECT_TRUE(raisesBlendFailure([&] { (void)none.signedDistance({0, 0, 0}); }, "edge_finish_unsupported_edge",
                                   "A face next to the edge has no closed-form distance."));
    EXPECT_TRUE(raisesBlendFailure([&] { (void)none.normalNear({0, 0, 0}); }, "edge_finish_unsupported_edge",
                                   "A face next to the edge has no normal."));
    EXPECT_TRUE(raisesBlendFailure([] { (void)edge_blend_detail::blendDirection({0, 0, 0}); },
                                   "edge_finish_validation", "A blend direction degenerated to zero length."));
    EXPECT_TRUE(raisesBlendFailure([] { (void)edge_blend_detail::sideNormal({}, {0, 0, 0}); },
                                   "edge_finish_unsupported_edge", "A face next to the edge has no normal."));
    const geometry::AnalyticSurface sphere = sphereOf(2);
    const edge_blend_detail::BlendSide inside{&sphere, -1.0, 1.0, nullptr};
    EXPECT_NEAR((edge_blend_detail::sideNormal(inside, {0, 0, 5}) - Vector3(0, 0, -1)).length(), 0, 1e-15);
}

TEST(CurveParameterOf, AnglesLandInTheCurveDomain) {
    const geometry::AxisPlacement3 frame = worldFrame();
    const geometry::AnalyticCurve late = circleOf(frame, 2, pi, 3 * pi);
    EXPECT_NEAR(edge_blend_detail::curveParameterOf(&late, {0, 2, 0}), 5 * pi / 2, 1e-15);
    EXPECT_NEAR(edge_blend_detail::curveParameterOf(&late, {0, -2, 0}), 3 * pi / 2, 1e-15);
    const geometry::AnalyticCurve full = circleOf(frame, 2, 0, 2 * pi);
    EXPECT_EQ(edge_blend_detail::curveParameterOf(&full, {2, 0, 0}), 0.0);
    const geometry::AnalyticCurve ellipse = geometry::EllipticalCurve(geometry::CurveId(7, 5), frame, 4, 1, {0, pi});
    EXPECT_NEAR(edge_blend_detail::curveParameterOf(&ellipse, {0, 1, 0}), pi / 2, 1e-15);
    const geometry::AnalyticCurve line = lineThrough({1, 0, 0}, {1, 0, 0}, 0, 2);
    EXPECT_DOUBLE_EQ(edge_blend_detail::curveParameterOf(&line, {5, 1, 0}), 4);
    EXPECT_DOUBLE_EQ(edge_blend_detail::curveParameterOf(&line, {-1, 1, 0}), -2);
}

TEST(CurveParameterOf, SplinesAnswerTheNearestParameterInsideTheirDomain) {
    const geometry::AnalyticCurve spline = geometry::BSplineCurve(
        geometry::CurveId(7, 6), 3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}, {0, 2}, {4, 4}, false, false);
    for (const double t : {0.3, 1.0, 1.7}) {
        const geometry::CurveEvaluation e = spline.evaluate(t);
        // Off the curve square to its tangent, so the foot stays at t.
        const Vector3 off = geometry::cross(e.derivative, Vector3(0, 0, 1)) * 0.01;
        EXPECT_NEAR(edge_blend_detail::curveParameterOf(&spline, e.point + off), t, 1e-9);
    }
    EXPECT_EQ(edge_blend_detail::curveParameterOf(&spline, {-5, -1, 0}), 0.0);
    EXPECT_EQ(edge_blend_detail::curveParameterOf(&spline, {9, -1, 0}), 2.0);
    const geometry::AnalyticCurve rational = geometry::RationalBSplineCurve(
        geometry::CurveId(7, 7), 1, {{0, 0, 0}, {1, 0, 0}}, {0, 1}, {2, 2}, {1, 2}, false, false);
    EXPECT_TRUE(raisesBlendFailure([&] { (void)edge_blend_detail::curveParameterOf(&rational, {0, 0, 0}); },
                                   "edge_finish_unsupported_edge",
                                   "An edge next to the blend is not a line, circle, ellipse or B-spline."));
}

#ifdef MORVI_TEST_WITH_OCCT

// Knots 0 and 1 with multiplicity 4: one cubic Bezier span.
TColStd_Array1OfReal unitKnots() {
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0);
    knots.SetValue(2, 1);
    return knots;
}

TColStd_Array1OfInteger cubicEndMultiplicities() {
    TColStd_Array1OfInteger multiplicities(1, 2);
    multiplicities.SetValue(1, 4);
    multiplicities.SetValue(2, 4);
    return multiplicities;
}

Handle(Geom_Surface) referenceSurfaceOf(const geometry::AnalyticSurface& surface) {
    if (const auto* revolution = std::get_if<geometry::RevolutionSurface>(&surface.value())) {
        const auto& profile = std::get<geometry::ParameterBSplineCurve>(revolution->profile().value());
        TColgp_Array1OfPnt poles(1, static_cast<int>(profile.controlPoints().size()));
        for (int i = 0; i < poles.Length(); ++i)
            poles.SetValue(i + 1, gp_Pnt(profile.controlPoints()[i].u, 0, profile.controlPoints()[i].v));
        TColStd_Array1OfReal knots(1, 2);
        TColStd_Array1OfInteger mults(1, 2);
        knots.SetValue(1, 0);
        knots.SetValue(2, 1);
        mults.SetValue(1, 4);
        mults.SetValue(2, 4);
        Handle(Geom_Curve) meridian = new Geom_BSplineCurve(poles, knots, mults, 3);
        return new Geom_SurfaceOfRevolution(meridian, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)));
    }
    const geometry::BSplineSurface& base = std::holds_alternative<geometry::BSplineSurface>(surface.value())
                                               ? std::get<geometry::BSplineSurface>(surface.value())
                                               : std::get<geometry::RationalBSplineSurface>(surface.value()).base();
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    TColStd_Array2OfReal weights(1, 4, 1, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const Point3& p = base.controlNet()[i][j];
            poles.SetValue(i + 1, j + 1, gp_Pnt(p.x(), p.y(), p.z()));
            const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value());
            weights.SetValue(i + 1, j + 1, rational != nullptr ? rational->weights()[i][j] : 1.0);
        }
    const TColStd_Array1OfReal knots = unitKnots();
    const TColStd_Array1OfInteger mults = cubicEndMultiplicities();
    return new Geom_BSplineSurface(poles, weights, knots, knots, mults, mults, 3, 3);
}

TEST(NearbySurfaceReference, DistancesAndFeetAgreeWithTheReferenceProjection) {
    std::size_t compared = 0;
    for (const NamedSurface& named : surfacesOfEveryKind()) {
        const std::string name = named.name;
        if (name != "bspline" && name != "rational" && name != "revolution") continue;
        SCOPED_TRACE(name);
        const Handle(Geom_Surface) reference = referenceSurfaceOf(named.surface);
        const NearbySurface evaluator(&named.surface, false);
        const Point3 centre = queryPointFor(name);
        // A walk of nearby points, as a section search asks them: warm
        // starts all the way.
        for (int k = 0; k < 40; ++k) {
            const Point3 p = centre + Vector3(0.04 * std::sin(0.7 * k), 0.04 * k, 0.03 * std::cos(1.1 * k));
            const double d = evaluator.signedDistance(p);
            const Point3 foot = p - evaluator.normalNear(p) * d;
            GeomAPI_ProjectPointOnSurf projection(gp_Pnt(p.x(), p.y(), p.z()), reference);
            ASSERT_GT(projection.NbPoints(), 0);
            const gp_Pnt theirs = projection.NearestPoint();
            EXPECT_LE(std::abs(d), projection.LowerDistance() + 1e-9);
            EXPECT_NEAR((foot - Point3(theirs.X(), theirs.Y(), theirs.Z())).length(), 0.0, 1e-7);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 120u);
}

#endif

}  // namespace
}  // namespace morvi::topology::testing
