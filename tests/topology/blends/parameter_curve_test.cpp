// P-curves of edges on faces: exact parameter lines with snapped slopes,
// fitted chains mapped back onto their edges and through the validation's
// p-curve checks, the reference library's projection on the same edges, and
// the follow check refusing displaced or reversed p-curves.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "topology/blends/parameter_curve.h"
#include "topology/blends/surface_parameters.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"
#include "topology/validation/final_checks.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <GeomProjLib.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_SphericalSurface.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#endif

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::parameterCurveFollows;
using edge_blend_detail::parameterCurveOn;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

using std::numbers::pi;
constexpr double tolerance = 1e-5;

// Its angles run over the turn that holds the circle below.
geometry::AnalyticSurface fittingSphere() { return sphereOf(5, {0, 0, 0}, 1.0); }

// The circle where the plane at distance 2 from the centre, tilted 0.3 from
// the z axis, cuts the sphere of radius 5 about the origin.
geometry::AxisPlacement3 tiltedCircleFrame() {
    const geometry::Direction3 axis(std::sin(0.3), 0, std::cos(0.3));
    return geometry::AxisPlacement3(Point3(0, 0, 0) + axis.vector() * 2, axis, geometry::Direction3(0, 1, 0));
}
const double tiltedCircleRadius = std::sqrt(21.0);

// Flat but parametrised bilinearly over a trapezoid, so that a circle in
// its plane runs curved in (u, v).
geometry::AnalyticSurface flatTrapezoidPatch() {
    return geometry::BSplineSurface(geometry::SurfaceId(7, 60), 1, 1, {{{0, 0, 0}, {0, 10, 0}}, {{10, 0, 0}, {6, 10, 0}}},
                                    {0, 1}, {2, 2}, {0, 1}, {2, 2}, false, false, false, false);
}

double largestDeviation(const geometry::AnalyticSurface& surface, const geometry::ParametricCurve& pcurve,
                        const geometry::AnalyticCurve& curve) {
    const geometry::ParameterDomain domain = curve.domain();
    double worst = 0;
    for (int k = 0; k <= 2000; ++k) {
        const double t = domain.lower + domain.width() * k / 2000.0;
        const ParameterPoint2 uv = pcurve.evaluate(t).point;
        worst = std::max(worst, (edge_blend_detail::surfaceDerivativesAt(&surface, uv.u, uv.v).point - curve.pointAt(t)).length());
    }
    return worst;
}

// The stage-8 p-curve checks of the validation on an edge holding just this
// p-curve.
std::vector<BrepDiagnostic> validationFindings(const geometry::AnalyticSurface& surface,
                                               const geometry::AnalyticCurve& curve,
                                               const geometry::ParametricCurve& pcurve) {
    BrepStorage storage;
    storage.curves.push_back(curve);
    storage.surfaces.push_back(surface);
    const geometry::ParameterDomain d = curve.domain();
    storage.vertices.push_back({VertexId(7, 1), curve.pointAt(d.lower), {}});
    storage.vertices.push_back({VertexId(7, 2), curve.pointAt(d.upper), {}});
    storage.edges.push_back({EdgeId(7, 3), curve.id(), VertexId(7, 1), VertexId(7, 2), true, {}});
    storage.pCurves.push_back({PCurveId(7, 4), EdgeId(7, 3), surface.id(), 0, pcurve, {}});
    const std::shared_ptr<const Brep> brep = makeBrep(std::move(storage));
    const FinalStageValues values{tolerance, std::sin(1e-4), false, nullptr};
    BrepValidationReport report;
    checkPCurveSamples(values, *brep, brep->storage.pCurves[0], report);
    checkPCurveBetweenSamples(values, *brep, brep->storage.pCurves[0], report);
    return report.diagnostics;
}

TEST(ParameterCurveOn, CirclesAndRulingsOnCylindersAreParameterLinesWithSnappedSlopes) {
    // Its angles run over [pi, 3 pi], which holds every p-curve below; the
    // angle of a point still wraps at 2 pi.
    const geometry::AnalyticSurface cylinder = cylinderOf(4, pi);
    // Starting at angle 5.5 and running on past the seam at 2 pi.
    const geometry::AxisPlacement3 seamFrame(Point3(0, 0, 2), geometry::Direction3(0, 0, 1),
                                             geometry::Direction3(std::cos(5.5), std::sin(5.5), 0));
    const geometry::AxisPlacement3 reversed(Point3(0, 0, -1), geometry::Direction3(0, 0, -1),
                                            geometry::Direction3(std::cos(5.5), std::sin(5.5), 0));
    struct Case {
        const char* name;
        geometry::AnalyticCurve curve;
        ParameterPoint2 near;
        geometry::ParameterVector2 slope;
        ParameterPoint2 start;
    };
    const std::vector<Case> cases{
        {"across the seam", circleOf(seamFrame, 4, 0, 2), {5.5, 2}, {1, 0}, {5.5, 2}},
        {"the other way", circleOf(reversed, 4, 0.5, 2), {5.0, -1}, {-1, 0}, {5.0, -1}},
        {"ruling", lineThrough({0, 4, -3}, {0, 0, 1}, 0, 5), {5 * pi / 2, -3}, {0, 1}, {5 * pi / 2, -3}},
        {"ruling downwards", lineThrough({0, -4, 3}, {0, 0, -1}, 0, 5), {3 * pi / 2, 3}, {0, -1}, {3 * pi / 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<geometry::ParametricCurve> pcurve =
            parameterCurveOn(&cylinder, c.curve, c.near, tolerance, false, false);
        ASSERT_TRUE(pcurve.has_value());
        const auto* line = std::get_if<geometry::ParameterLine>(&pcurve->value());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->direction(), c.slope);
        EXPECT_EQ(line->domain(), c.curve.domain());
        const ParameterPoint2 start = pcurve->evaluate(c.curve.domain().lower).point;
        EXPECT_NEAR(start.u, c.start.u, 1e-12);
        EXPECT_NEAR(start.v, c.start.v, 1e-12);
        EXPECT_LE(largestDeviation(cylinder, *pcurve, c.curve), 1e-12);
        for (const BrepDiagnostic& d : validationFindings(cylinder, c.curve, *pcurve)) ADD_FAILURE() << d.detail;
    }
}

TEST(ParameterCurveOn, CurvedImagesAreFittedWithinAQuarterTolerance) {
    const geometry::AnalyticSurface sphere = fittingSphere();
    const geometry::AnalyticSurface patch = flatTrapezoidPatch();
    struct Case {
        const char* name;
        const geometry::AnalyticSurface* surface;
        geometry::AnalyticCurve curve;
        ParameterPoint2 near;
    };
    const std::vector<Case> cases{
        {"tilted arc on a sphere", &sphere, circleOf(tiltedCircleFrame(), tiltedCircleRadius, 0, 5), {0, 0}},
        {"circle on a spline patch", &patch, circleOf(worldFrame({4, 4, 0}), 2, 0, 2 * pi), {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParameterPoint2 near =
            edge_blend_detail::closedFormParameters(c.surface, c.curve.pointAt(c.curve.domain().lower));
        const std::optional<geometry::ParametricCurve> pcurve =
            parameterCurveOn(c.surface, c.curve, near, tolerance, false, true);
        ASSERT_TRUE(pcurve.has_value());
        const auto* fitted = std::get_if<geometry::ParameterBSplineCurve>(&pcurve->value());
        ASSERT_NE(fitted, nullptr);
        // A chain of S cubic pieces: 3 S + 1 points, multiplicities 4, 3, ..., 3, 4.
        const std::size_t pieces = fitted->knotValues().size() - 1;
        EXPECT_EQ(fitted->controlPoints().size(), 3 * pieces + 1);
        EXPECT_EQ(fitted->multiplicities().front(), 4u);
        EXPECT_EQ(fitted->multiplicities().back(), 4u);
        for (std::size_t i = 1; i + 1 < fitted->multiplicities().size(); ++i) EXPECT_EQ(fitted->multiplicities()[i], 3u);
        EXPECT_LE(largestDeviation(*c.surface, *pcurve, c.curve), tolerance / 4);
        for (const BrepDiagnostic& d : validationFindings(*c.surface, c.curve, *pcurve)) ADD_FAILURE() << d.detail;
        EXPECT_TRUE(parameterCurveFollows(c.surface, *pcurve, c.curve, tolerance, 1e-4));
    }
}

TEST(ParameterCurveOn, SpanChecksCatchSplineEdgesStraightOnlyAtTheSamples) {
    // A flat square patch parametrised evenly, and a polyline edge that
    // zigzags off the line v = 0.5 between the nine samples.
    const geometry::AnalyticSurface square = geometry::BSplineSurface(
        geometry::SurfaceId(7, 61), 1, 1, {{{0, 0, 0}, {0, 10, 0}}, {{10, 0, 0}, {10, 10, 0}}}, {0, 1}, {2, 2}, {0, 1},
        {2, 2}, false, false, false, false);
    std::vector<Point3> points;
    std::vector<double> knots;
    std::vector<std::uint32_t> multiplicities;
    for (int i = 0; i <= 16; ++i) {
        points.emplace_back(10.0 * i / 16, 5 + (i % 2 == 1 ? 0.01 : 0.0), 0);
        knots.push_back(i / 16.0);
        multiplicities.push_back(i == 0 || i == 16 ? 2 : 1);
    }
    const geometry::AnalyticCurve zigzag =
        geometry::BSplineCurve(geometry::CurveId(7, 62), 1, points, knots, multiplicities, false, false);
    const std::optional<geometry::ParametricCurve> unchecked =
        parameterCurveOn(&square, zigzag, {0, 0.5}, 1e-3, false, false);
    ASSERT_TRUE(unchecked.has_value());
    EXPECT_TRUE(std::holds_alternative<geometry::ParameterLine>(unchecked->value()));
    EXPECT_FALSE(parameterCurveFollows(&square, *unchecked, zigzag, 1e-3, 1e-4));
    const std::optional<geometry::ParametricCurve> checked = parameterCurveOn(&square, zigzag, {0, 0.5}, 1e-3, false, true);
    ASSERT_TRUE(checked.has_value());
    const auto* bySpans = std::get_if<geometry::ParameterBSplineCurve>(&checked->value());
    ASSERT_NE(bySpans, nullptr);
    // One piece per knot span.
    EXPECT_EQ(bySpans->knotValues().size(), 17u);
    EXPECT_LE(largestDeviation(square, *checked, zigzag), 1e-3 / 4);
}

TEST(ParameterCurveOn, PlanesHaveNoneAndHopelessFitsStopAtThePieceLimit) {
    const geometry::AnalyticSurface plane = planeThrough({0, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(parameterCurveOn(&plane, lineThrough({0, 0, 0}, {1, 0, 0}, 0, 1), {0, 0}, tolerance, true, true));
    // A tolerance far below what cubic pieces of 1/4096 of the circle reach:
    // the halving gives up at 4096 pieces instead of running to 64 * 2^30.
    const geometry::AnalyticSurface sphere = sphereOf(5);
    const geometry::AnalyticCurve circle = circleOf(tiltedCircleFrame(), tiltedCircleRadius, 0, 2 * pi);
    const ParameterPoint2 near = edge_blend_detail::closedFormParameters(&sphere, circle.pointAt(0));
    EXPECT_FALSE(edge_blend_detail::fitParameterCurve(&sphere, circle, near, 1e-13, true).has_value());
    // A tolerance the halving reaches with fewer pieces succeeds.
    const std::optional<geometry::ParametricCurve> adaptive = edge_blend_detail::fitParameterCurve(&sphere, circle, near, 1e-9, true);
    ASSERT_TRUE(adaptive.has_value());
    EXPECT_LE(largestDeviation(sphere, *adaptive, circle), 1e-9 / 4 * 1.01);
}

TEST(ParameterCurveFollows, RefusesDisplacedAndReversedParameterCurves) {
    const geometry::AnalyticSurface sphere = fittingSphere();
    const geometry::AnalyticCurve circle = circleOf(tiltedCircleFrame(), tiltedCircleRadius, 0, 2 * pi);
    const ParameterPoint2 near = edge_blend_detail::closedFormParameters(&sphere, circle.pointAt(0));
    const std::optional<geometry::ParametricCurve> pcurve = parameterCurveOn(&sphere, circle, near, tolerance, false, false);
    ASSERT_TRUE(pcurve.has_value());
    EXPECT_TRUE(parameterCurveFollows(&sphere, *pcurve, circle, tolerance, 1e-4));
    const auto& fitted = std::get<geometry::ParameterBSplineCurve>(pcurve->value());
    // Ten tolerances along the sphere's latitude: 10 tolerance / radius.
    std::vector<ParameterPoint2> moved;
    for (const ParameterPoint2& p : fitted.controlPoints()) moved.emplace_back(p.u, p.v + 10 * tolerance / 5);
    const geometry::ParametricCurve displaced(geometry::ParameterBSplineCurve(
        3, moved, fitted.knotValues(), fitted.multiplicities(), false, false));
    EXPECT_FALSE(parameterCurveFollows(&sphere, displaced, circle, tolerance, 1e-4));
    // An arc shorter than the tolerance: its p-curve run backwards stays
    // within the tolerance of every point, and only its direction gives it
    // away.
    const geometry::AnalyticCurve shortArc = circleOf(tiltedCircleFrame(), tiltedCircleRadius, 0.5, 0.5 + 1e-6);
    const std::optional<geometry::ParametricCurve> along =
        parameterCurveOn(&sphere, shortArc, near, tolerance, false, false);
    ASSERT_TRUE(along.has_value());
    const auto* line = std::get_if<geometry::ParameterLine>(&along->value());
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(parameterCurveFollows(&sphere, *along, shortArc, tolerance, 1e-4));
    const geometry::ParameterDomain d = shortArc.domain();
    const geometry::ParameterVector2 back{-line->direction().u, -line->direction().v};
    const geometry::ParametricCurve against(geometry::ParameterLine(
        line->origin() + geometry::scaled2d(line->direction(), d.lower + d.upper), back, d));
    EXPECT_FALSE(parameterCurveFollows(&sphere, against, shortArc, tolerance, 1e-4));
}

#ifdef MORVI_TEST_WITH_OCCT

TEST(ParameterCurveReference, FittedParametersMatchTheReferenceProjection) {
    const geometry::AnalyticSurface sphere = fittingSphere();
    const geometry::AxisPlacement3 frame = tiltedCircleFrame();
    const geometry::AnalyticCurve circle = circleOf(frame, tiltedCircleRadius, 0, 2 * pi);
    const ParameterPoint2 near = edge_blend_detail::closedFormParameters(&sphere, circle.pointAt(0));
    const std::optional<geometry::ParametricCurve> ours = parameterCurveOn(&sphere, circle, near, tolerance, false, false);
    ASSERT_TRUE(ours.has_value());
    auto gp = [](const geometry::Vector3& v) { return gp_Dir(v.x(), v.y(), v.z()); };
    const Point3& o = frame.origin();
    Handle(Geom_Curve) theirCircle =
        new Geom_Circle(gp_Ax2(gp_Pnt(o.x(), o.y(), o.z()), gp(frame.axis().vector()), gp(frame.xDirection().vector())),
                        tiltedCircleRadius);
    Handle(Geom_Surface) theirSphere = new Geom_SphericalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), 5);
    double reached = tolerance;
    const Handle(Geom2d_Curve) theirs = GeomProjLib::Curve2d(theirCircle, 0, 2 * pi, theirSphere, reached);
    ASSERT_FALSE(theirs.IsNull());
    for (int k = 0; k <= 64; ++k) {
        const double t = 2 * pi * k / 64;
        const ParameterPoint2 a = ours->evaluate(t).point;
        const gp_Pnt2d b = theirs->Value(t);
        const double du = std::remainder(a.u - b.X(), 2 * pi);
        EXPECT_NEAR(du, 0, 1e-5);
        EXPECT_NEAR(a.v, b.Y(), 1e-5);
    }
}

#endif

}  // namespace
}  // namespace morvi::topology::testing
