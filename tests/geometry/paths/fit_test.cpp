// Paired curve fits of single certified charts, the reconciliation of curve
// ends with nodes, and the node, snap and stub operations built on them.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/intersection_node.h"
#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/paths/endpoint_reconciliation.h"
#include "geometry/paths/intersection_curve_fit.h"
#include "geometry/paths/path_nodes.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/geometry/paths/plane_sphere_circle.h"

namespace morvi::geometry {
namespace {

using test::cuttingPlane;
using test::kCircleRadius;
using test::kId;
using test::kPi;
using test::unitSphere;

const CurveId kCurve(7, 1);

// A chart of the circle over longitudes [a, b] (b − a below pi / 2 inside the
// first quadrant), a graph over the sphere's longitude.
SurfaceIntersectionChart circleChart(double a, double b) {
    const double margin = 0.05;
    const PatchRectangle onPlane{{kCircleRadius * std::cos(b) - margin, kCircleRadius * std::cos(a) + margin},
                                 {kCircleRadius * std::sin(a) - margin, kCircleRadius * std::sin(b) + margin}};
    const PatchRectangle onSphere{{a, b}, {kPi / 6 - 0.05, kPi / 6 + 0.05}};
    return certifyGraphChart(cuttingPlane(), onPlane, unitSphere(), onSphere, 2);
}

// The cylinder x² + y² = 1 about z meets the plane z = 0.5 in a circle; the
// cylinder-plane pair is fitted with quintics.
AnalyticSurface zCylinder() {
    return CylindricalSurface(kId, AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 1,
                              {{0, 2 * kPi}, {-2, 2}});
}
SurfaceIntersectionChart cylinderCircleChart(double a, double b) {
    const double margin = 0.05;
    const PatchRectangle onPlane{{std::cos(b) - margin, std::cos(a) + margin},
                                 {std::sin(a) - margin, std::sin(b) + margin}};
    return certifyGraphChart(cuttingPlane(), onPlane, zCylinder(), {{a, b}, {0.4, 0.6}}, 2);
}

double worstDeviation(const AnalyticSurface& s1, const AnalyticSurface& s2, const PairedIntersectionCurve& c) {
    const ParameterDomain domain = c.curve.domain();
    double worst = 0.0;
    for (int k = 0; k <= 300; ++k) {
        const double t = k == 300 ? domain.upper : domain.lower + domain.width() * (k / 300.0);
        const Point3 p = c.curve.evaluate(t).point;
        const ParameterPoint2 a = c.firstParameterCurve.evaluate(t).point;
        const ParameterPoint2 b = c.secondParameterCurve.evaluate(t).point;
        worst =
            std::max({worst, (surfacePointAt(s1, a.u, a.v) - p).length(), (surfacePointAt(s2, b.u, b.v) - p).length(),
                      std::fabs((p - Point3(0, 0, 0)).length() - 1.0) * (s2.kind() == SurfaceKind::spherical)});
    }
    return worst;
}

TEST(IntersectionCurveFit, CubicForMostPairsQuinticForCylinderWithPlaneEachWithinItsBound) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    struct Case {
        const char* name;
        AnalyticSurface s2;
        SurfaceIntersectionChart chart;
        std::uint32_t degree;
    };
    const Case cases[] = {{"sphere", unitSphere(), circleChart(0.2, 1.2), 3},
                          {"cylinder", zCylinder(), cylinderCircleChart(0.2, 1.2), 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.chart.certified) << c.chart.reason;
        for (double tolerance : {1e-4, 1e-8}) {
            const IntersectionCurveFit fit =
                fitIntersectionCurve(cuttingPlane(), c.s2, c.chart, kCurve, tolerance, {}, {});
            ASSERT_EQ(fit.code, "intersection_fit_ready") << fit.message;
            ASSERT_TRUE(fit.curve.has_value());
            const PairedIntersectionCurve& curve = *fit.curve;
            EXPECT_EQ(curve.curve.id(), kCurve);
            EXPECT_EQ(curve.curve.degree(), c.degree);
            EXPECT_EQ(curve.firstParameterCurve.degree(), c.degree);
            const std::vector<double>& knots = curve.curve.knotValues();
            EXPECT_EQ(knots.front(), 0.2);
            EXPECT_EQ(knots.back(), 1.2);
            EXPECT_TRUE(std::is_sorted(knots.begin(), knots.end()));
            EXPECT_EQ(curve.firstParameterCurve.knotValues(), knots);
            EXPECT_EQ(curve.secondParameterCurve.knotValues(), knots);
            const std::vector<std::uint32_t>& multiplicities = curve.curve.multiplicities();
            EXPECT_EQ(multiplicities.front(), c.degree + 1);
            EXPECT_EQ(multiplicities.back(), c.degree + 1);
            for (std::size_t k = 1; k + 1 < multiplicities.size(); ++k) EXPECT_EQ(multiplicities[k], c.degree);
            EXPECT_EQ(curve.curve.controlPoints().size(), (knots.size() - 1) * c.degree + 1);
            EXPECT_GT(curve.positionalBound, 0.0);
            EXPECT_LE(curve.positionalBound, tolerance);
            EXPECT_LE(worstDeviation(cuttingPlane(), c.s2, curve), curve.positionalBound + 1e-15);
            // The p-curve on the graph surface runs along the graph parameter.
            EXPECT_NEAR(curve.secondParameterCurve.evaluate(0.7).point.u, 0.7, 1e-12);
        }
    }
}

TEST(IntersectionCurveFit, RefusesInvalidRequestsBeforeAnyWork) {
    const SurfaceIntersectionChart chart = circleChart(0.2, 1.2);
    int polls = 0;
    const std::function<bool()> counting = [&polls] {
        ++polls;
        return false;
    };
    struct Case {
        const char* name;
        CurveId id;
        double tolerance;
        IntersectionFitLimits limits;
    };
    const auto limitsWith = [](auto change) {
        IntersectionFitLimits limits;
        change(limits);
        return limits;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"zero namespace", CurveId(0, 1), 1e-6, {}},
        {"zero value", CurveId(1, 0), 1e-6, {}},
        {"zero tolerance", kCurve, 0.0, {}},
        {"negative tolerance", kCurve, -1e-6, {}},
        {"NaN tolerance", kCurve, nan, {}},
        {"infinite tolerance", kCurve, std::numeric_limits<double>::infinity(), {}},
        {"no segments", kCurve, 1e-6, limitsWith([](auto& l) { l.maxSegments = 0; })},
        {"no evaluations", kCurve, 1e-6, limitsWith([](auto& l) { l.maxEvaluations = 0; })},
        {"no depth", kCurve, 1e-6, limitsWith([](auto& l) { l.maxDepth = 0; })},
        {"zero angle", kCurve, 1e-6, limitsWith([](auto& l) { l.tangentAngle = 0.0; })},
        {"right angle", kCurve, 1e-6, limitsWith([](auto& l) { l.tangentAngle = 1.5707963267948966; })},
        {"NaN angle", kCurve, 1e-6, limitsWith([nan](auto& l) { l.tangentAngle = nan; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IntersectionCurveFit fit =
            fitIntersectionCurve(cuttingPlane(), unitSphere(), chart, c.id, c.tolerance, c.limits, counting);
        EXPECT_EQ(fit.code, "intersection_fit_invalid");
        EXPECT_EQ(fit.message, "Invalid curve identity, tolerance or fit budget");
        EXPECT_FALSE(fit.curve.has_value());
    }
    EXPECT_EQ(polls, 0);
}

TEST(IntersectionCurveFit, FailuresComeBackAsCodesWithoutACurve) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const SurfaceIntersectionChart chart = circleChart(0.2, 1.2);
    SurfaceIntersectionChart noAxis = chart;
    noAxis.graphAxis = 4;
    SurfaceIntersectionChart empty = chart;
    empty.box[2] = {3.5, 3.9};  // the far side of the sphere holds no common point there
    IntersectionFitLimits oneSegment;
    oneSegment.maxSegments = 1;
    IntersectionFitLimits oneEvaluation;
    oneEvaluation.maxEvaluations = 1;
    IntersectionFitLimits shallow;
    shallow.maxDepth = 1;
    int calls = 0;
    const std::function<bool()> cancelAtThird = [&calls] { return ++calls >= 3; };
    struct Case {
        const char* name;
        SurfaceIntersectionChart chart;
        IntersectionFitLimits limits;
        std::function<bool()> cancel;
        const char* code;
        const char* message;  // null: not checked
    };
    const Case cases[] = {
        {"no graph axis",
         noAxis,
         {},
         {},
         "intersection_fit_uncertified",
         "Curve fitting requires a certified graph interval"},
        {"no intersection", empty, {}, {}, "intersection_fit_uncertified", nullptr},
        {"one segment allowed",
         chart,
         oneSegment,
         {},
         "intersection_fit_budget",
         "Intersection fit subdivision budget exceeded"},
        {"one evaluation allowed",
         chart,
         oneEvaluation,
         {},
         "intersection_fit_budget",
         "Intersection fit work budget exceeded"},
        {"one level of splits",
         chart,
         shallow,
         {},
         "intersection_fit_budget",
         "Intersection fit subdivision budget exceeded"},
        {"cancelled between segments",
         chart,
         {},
         cancelAtThird,
         "intersection_fit_cancelled",
         "Intersection curve fit cancelled"},
        {"cancelled on entry",
         chart,
         {},
         [] { return true; },
         "intersection_fit_cancelled",
         "Intersection curve fit cancelled"},
        {"cancel that throws",
         chart,
         {},
         []() -> bool { throw std::runtime_error("cancel broke"); },
         "intersection_fit_unresolved",
         "cancel broke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IntersectionCurveFit fit =
            fitIntersectionCurve(cuttingPlane(), unitSphere(), c.chart, kCurve, 1e-10, c.limits, c.cancel);
        EXPECT_EQ(fit.code, c.code) << fit.message;
        if (c.message != nullptr) {
            EXPECT_EQ(fit.message, c.message);
        }
        EXPECT_FALSE(fit.curve.has_value());
    }
}

TEST(IntersectionCurveFit, AdjacentDoublesCannotBeSplit) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const SurfaceIntersectionChart wide = circleChart(0.2, 1.2);
    const double a = 0.7;
    const double b = std::nextafter(a, 1.0);
    SurfaceIntersectionChart chart = wide;
    chart.box[2] = {a, b};
    // A tolerance no bound can meet forces a split of the one-ulp segment.
    const IntersectionCurveFit fit = fitIntersectionCurve(cuttingPlane(), unitSphere(), chart, kCurve, 1e-300, {}, {});
    ASSERT_EQ(fit.code, "intersection_fit_resolution") << fit.message;
    EXPECT_EQ(fit.message.rfind("Intersection fit reached parameter resolution; axis 2 interval "
                                "[0.69999999999999996,0.70000000000000007] error ",
                                0),
              0u)
        << fit.message;
    EXPECT_NE(fit.message.find(" tangent agreement 0 chart [0.69999999999999996,0.70000000000000007]"),
              std::string::npos)
        << fit.message;
}

TEST(IntersectionCurveFit, TangentAgreementAndUpwardRounding) {
    struct Case {
        Vector3 a;
        Vector3 b;
        double limit;
        bool agree;
    };
    const Case cases[] = {
        {Vector3(1, 0, 0), Vector3(2, 0, 0), 1e-12, true},
        {Vector3(1, 0, 0), Vector3(-1, 0, 0), 1.0, false},    // opposite
        {Vector3(1, 0, 0), Vector3(0, 1, 0), 0.5, false},     // across
        {Vector3(1, 0, 0), Vector3(1, 1e-3, 0), 2e-3, true},  // within the sine limit
        {Vector3(1, 0, 0), Vector3(1, 1e-3, 0), 5e-4, false},
        {Vector3(1e-13, 0, 0), Vector3(1e-13, 0, 0), 1.0, false},  // too short to compare
        {Vector3(0, 0, 0), Vector3(1, 0, 0), 1.0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(tangentsAgree(c.a, c.b, c.limit), c.agree);

    EXPECT_EQ(roundUpChecked(0.0), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(roundUpChecked(1.0), std::nextafter(1.0, 2.0));
    EXPECT_EQ(roundUpChecked(-1.0), std::nextafter(-1.0, 0.0));
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        try {
            roundUpChecked(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Intersection fit bound overflow");
        }
    }
}

TEST(IntersectionCurveFit, DomainsWidenFromRevisionEight) {
    const SurfaceParameterDomain part{{0.5, 3.0}, {-2.0, 2.0}};
    const AnalyticSurface partCylinder =
        CylindricalSurface(kId, AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 1, part);
    const PatchRectangle pastEnds{{0.2, 1.0}, {-3.0, 0.0}};
    {
        const topology::GeometryRevisionScope revision(7);
        EXPECT_EQ(std::get<CylindricalSurface>(widenSurfaceDomain(partCylinder, pastEnds).value()).domain(), part);
    }
    const topology::GeometryRevisionScope revision(8);
    const SurfaceParameterDomain widened =
        std::get<CylindricalSurface>(widenSurfaceDomain(partCylinder, pastEnds).value()).domain();
    EXPECT_EQ(widened.u.lower, 0.2);
    EXPECT_EQ(widened.u.upper, 3.0);
    EXPECT_EQ(widened.v.lower, -3.0);
    EXPECT_EQ(widened.v.upper, 2.0);
    // More than a full turn cannot be built: the cylinder comes back as it was.
    EXPECT_EQ(std::get<CylindricalSurface>(widenSurfaceDomain(zCylinder(), {{-0.5, 1.0}, {0, 1}}).value()).domain(),
              std::get<CylindricalSurface>(zCylinder().value()).domain());
    // A latitude past the pole cannot be built: the sphere comes back as it was.
    const AnalyticSurface pole = widenSurfaceDomain(unitSphere(), {{0, 1}, {0, 2.0}});
    EXPECT_EQ(std::get<SphericalSurface>(pole.value()).domain(),
              std::get<SphericalSurface>(unitSphere().value()).domain());
    // Planes and splines are never rebuilt.
    EXPECT_EQ(widenSurfaceDomain(cuttingPlane(), pastEnds).kind(), SurfaceKind::planar);
}

// ---- Endpoint reconciliation ----

std::vector<Point3> straightCubic() { return {Point3(0, 0, 0), Point3(1, 0, 0), Point3(2, 0, 0), Point3(3, 0, 0)}; }

TEST(EndpointReconciliation, InteriorPointsFollowTheEndsByGrevilleWeights) {
    const Point3 newStart(0, 3, 0);
    const Point3 newEnd(3, 0, 6);
    {
        const topology::GeometryRevisionScope revision(3);
        const std::vector<Point3> moved = reconcileCurveEndpoints(straightCubic(), newStart, newEnd, 3, {4, 4}, {0, 1});
        ASSERT_EQ(moved.size(), 4u);
        EXPECT_EQ(moved[0], newStart);
        EXPECT_EQ(moved[3], newEnd);
        // δ0 = (0, 3, 0), δ1 = (0, 0, 6); weights 1/3 and 2/3.
        EXPECT_NEAR(moved[1].y(), 2.0, 1e-15);
        EXPECT_NEAR(moved[1].z(), 2.0, 1e-15);
        EXPECT_NEAR(moved[2].y(), 1.0, 1e-15);
        EXPECT_NEAR(moved[2].z(), 4.0, 1e-15);
        EXPECT_NEAR(moved[1].x(), 1.0, 1e-15);
    }
    const topology::GeometryRevisionScope revision(2);
    const std::vector<Point3> shifted = reconcileCurveEndpoints(straightCubic(), newStart, newEnd, 3, {4, 4}, {0, 1});
    EXPECT_EQ(shifted[1], Point3(1, 3, 0));
    EXPECT_EQ(shifted[2], Point3(2, 0, 6));
}

TEST(EndpointReconciliation, ParameterPolygonsAndFailures) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const std::vector<ParameterPoint2> polygon{ParameterPoint2(0, 0), ParameterPoint2(1, 0), ParameterPoint2(2, 0),
                                               ParameterPoint2(3, 0), ParameterPoint2(4, 0)};
    // Knots 0, 1, 2 with multiplicities 4, 2, 4 do not describe five controls,
    // so the end handles shift instead of blending.
    const std::vector<ParameterPoint2> moved =
        reconcileCurveEndpoints(polygon, ParameterPoint2(0, 1), ParameterPoint2(4, -1), 3, {4, 2, 4}, {0, 1, 2});
    EXPECT_EQ(moved[1], ParameterPoint2(1, 1));
    EXPECT_EQ(moved[2], ParameterPoint2(2, 0));
    EXPECT_EQ(moved[3], ParameterPoint2(3, -1));

    // Unmoved ends keep any polygon, even a short one.
    const std::vector<ParameterPoint2> two{ParameterPoint2(0, 0), ParameterPoint2(1, 1)};
    EXPECT_EQ(reconcileCurveEndpoints(two, two[0], two[1], 1, {2, 2}, {0, 1}), two);

    struct Case {
        const char* name;
        std::vector<ParameterPoint2> controls;
        std::uint32_t degree;
        std::vector<std::uint32_t> multiplicities;
        const char* message;
    };
    const std::vector<ParameterPoint2> three{ParameterPoint2(0, 0), ParameterPoint2(1, 1), ParameterPoint2(2, 0)};
    const Case cases[] = {
        {"three controls", three, 2, {3, 3}, "Endpoint reconciliation has overlapping native tangent handles"},
        {"unclamped start", polygon, 3, {3, 1, 4}, "Endpoint reconciliation requires clamped native curves"},
        {"unclamped end", polygon, 3, {4, 1, 3}, "Endpoint reconciliation requires clamped native curves"},
        {"no multiplicities", polygon, 3, {}, "Endpoint reconciliation requires clamped native curves"},
        {"one control", {ParameterPoint2(0, 0)}, 0, {1}, "Endpoint reconciliation requires clamped native curves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            reconcileCurveEndpoints(c.controls, ParameterPoint2(9, 9), ParameterPoint2(8, 8), c.degree,
                                    c.multiplicities, {0, 1, 2});
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A move that overflows is refused, not turned into an infinity.
    const std::vector<Point3> huge{Point3(0, 0, 0), Point3(1.7e308, 0, 0), Point3(2, 0, 0), Point3(3, 0, 0)};
    EXPECT_THROW(reconcileCurveEndpoints(huge, Point3(1.7e308, 0, 0), Point3(3, 0, 0), 3, {4, 4}, {0, 1}),
                 std::invalid_argument);
}

// ---- Nodes, snaps, shared ends and stubs ----

IntersectionPathNode nodeAt(double longitude, std::uint64_t id) {
    const SurfaceIntersectionChart root = [&] {
        SurfaceIntersectionChart chart = circleChart(0.2, 1.2);
        chart.box[2] = {longitude, longitude};
        return chart;
    }();
    const double x = kCircleRadius * std::cos(longitude);
    const double y = kCircleRadius * std::sin(longitude);
    return {id, Point3(x, y, 0.5), ParameterPoint2(x, y), ParameterPoint2(longitude, kPi / 6), root.box};
}

TEST(PathNodes, NodeFromARootBoxIsItsCentre) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const SurfaceIntersectionChart chart = circleChart(0.2, 1.2);
    const double x = 0.5;
    SurfaceIntersectionChart root = chart;
    root.box[2] = {x, x};
    const IntersectionPathNode node = makeIntersectionPathNode(cuttingPlane(), unitSphere(), root, 42);
    EXPECT_EQ(node.id, 42u);
    EXPECT_EQ(node.secondParameter.u, x);
    EXPECT_EQ(node.firstParameter.u, intervalMidpoint(root.box[0]));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(node.box[k].lo, root.box[k].lo);
        EXPECT_EQ(node.box[k].hi, root.box[k].hi);
    }
    BoundingBox3 box;
    box.include(Point3(-1, 2, 4));
    box.include(Point3(3, 2, 5));
    EXPECT_EQ(boundsCentre(box), Point3(1, 2, 4.5));
    EXPECT_THROW((void)boundsCentre(BoundingBox3{}), std::logic_error);
}

TEST(PathNodes, SnapPullsOnlyCoordinatesJustOutsideTheDomain) {
    struct Case {
        double u;
        double expected;
    };
    const Case cases[] = {
        {-1e-15, 0.0}, {2 * kPi + 1e-15, 2 * kPi}, {-1e-9, -1e-9}, {2 * kPi + 1e-9, 2 * kPi + 1e-9}, {1.0, 1.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(snapToSurfaceDomain(zCylinder(), ParameterPoint2(c.u, 2.0 + 1e-15)).u, c.expected) << c.u;
    }
    EXPECT_EQ(snapToSurfaceDomain(zCylinder(), ParameterPoint2(1.0, 2.0 + 1e-15)).v, 2.0);
    const ParameterPoint2 far(-1e300, 1e300);
    EXPECT_EQ(snapToSurfaceDomain(cuttingPlane(), far), far);
}

PairedIntersectionCurve fittedCircle(double a, double b, double tolerance) {
    IntersectionCurveFit fit =
        fitIntersectionCurve(cuttingPlane(), unitSphere(), circleChart(a, b), kCurve, tolerance, {}, {});
    if (!fit.curve) throw std::runtime_error(fit.message);
    return *fit.curve;
}

TEST(SharedEndpoints, MovesAllThreeCurvesOntoTheNodesWithinTheBudget) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const PairedIntersectionCurve fitted = fittedCircle(0.2, 1.2, 1e-7);
    // Nodes slightly off the fitted ends, as a neighbouring piece would give.
    IntersectionPathNode start = nodeAt(0.2, 1);
    IntersectionPathNode end = nodeAt(1.2, 2);
    start.point = start.point + Vector3(1e-9, 0, 0);
    end.secondParameter = ParameterPoint2(1.2 + 1e-10, kPi / 6);

    PairedIntersectionCurve unbounded = fitted;
    adjustSharedEndpoints(unbounded, cuttingPlane(), unitSphere(), start, end, 1.0);
    EXPECT_EQ(unbounded.curve.controlPoints().front(), start.point);
    EXPECT_EQ(unbounded.curve.controlPoints().back(), end.point);
    EXPECT_EQ(unbounded.firstParameterCurve.controlPoints().front(), start.firstParameter);
    EXPECT_EQ(unbounded.secondParameterCurve.controlPoints().back(), end.secondParameter);
    EXPECT_EQ(unbounded.curve.id(), kCurve);
    EXPECT_EQ(unbounded.curve.knotValues(), fitted.curve.knotValues());
    EXPECT_GT(unbounded.positionalBound, fitted.positionalBound + 1e-9);
    EXPECT_LE(worstDeviation(cuttingPlane(), unitSphere(), unbounded), unbounded.positionalBound);

    // The grown bound itself is an acceptable budget; one step below is not, and
    // the refused curve is left as it was.
    const double grown = unbounded.positionalBound;
    PairedIntersectionCurve exact = fitted;
    adjustSharedEndpoints(exact, cuttingPlane(), unitSphere(), start, end, grown);
    EXPECT_EQ(exact.positionalBound, grown);
    PairedIntersectionCurve refused = fitted;
    try {
        adjustSharedEndpoints(refused, cuttingPlane(), unitSphere(), start, end, std::nextafter(grown, 0.0));
        ADD_FAILURE() << "accepted a bound above its budget";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Shared endpoint adjustment exceeds curve tolerance");
    }
    EXPECT_TRUE(refused.curve == fitted.curve);
    EXPECT_EQ(refused.positionalBound, fitted.positionalBound);
}

TEST(SharedEndpoints, EndsAlreadyOnTheNodesStillGrowTheBoundByRounding) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    PairedIntersectionCurve curve = fittedCircle(0.2, 1.2, 1e-7);
    const IntersectionPathNode start{1,
                                     curve.curve.controlPoints().front(),
                                     curve.firstParameterCurve.controlPoints().front(),
                                     curve.secondParameterCurve.controlPoints().front(),
                                     {}};
    const IntersectionPathNode end{2,
                                   curve.curve.controlPoints().back(),
                                   curve.firstParameterCurve.controlPoints().back(),
                                   curve.secondParameterCurve.controlPoints().back(),
                                   {}};
    const std::vector<Point3> before = curve.curve.controlPoints();
    const double bound = curve.positionalBound;
    adjustSharedEndpoints(curve, cuttingPlane(), unitSphere(), start, end, 1.0);
    EXPECT_EQ(curve.curve.controlPoints(), before);
    EXPECT_GT(curve.positionalBound, bound);
    EXPECT_LT(curve.positionalBound, bound * (1 + 1e-12) + 1e-300);
}

TEST(SharedEndpoints, GuardedEntryRefusesBadBudgetsAndDomainsWithoutThrowing) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const PairedIntersectionCurve fitted = fittedCircle(0.2, 1.2, 1e-7);
    const IntersectionPathNode start = nodeAt(0.2, 1);
    const IntersectionPathNode end = nodeAt(1.2, 2);
    PairedIntersectionCurve badBound = fitted;
    badBound.positionalBound = std::numeric_limits<double>::quiet_NaN();
    PairedIntersectionCurve shifted = fitted;
    shifted.secondParameterCurve = ParameterBSplineCurve(
        3, fitted.secondParameterCurve.controlPoints(),
        [&] {
            std::vector<double> knots = fitted.secondParameterCurve.knotValues();
            knots.back() += 1e-3;
            return knots;
        }(),
        fitted.secondParameterCurve.multiplicities(), false, false);
    struct Case {
        const char* name;
        PairedIntersectionCurve curve;
        double budget;
        const char* message;
    };
    const char* const invalid = "Invalid paired curve domains or endpoint tolerance budget";
    const Case cases[] = {
        {"zero budget", fitted, 0.0, invalid},
        {"negative budget", fitted, -1.0, invalid},
        {"NaN budget", fitted, std::numeric_limits<double>::quiet_NaN(), invalid},
        {"infinite budget", fitted, std::numeric_limits<double>::infinity(), invalid},
        {"bound above budget", fitted, fitted.positionalBound / 2, invalid},
        {"NaN bound", badBound, 1.0, invalid},
        {"p-curve domain differs", shifted, 1.0, invalid},
        {"move exceeds budget", fitted, fitted.positionalBound, "Shared endpoint adjustment exceeds curve tolerance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PairedIntersectionCurve curve = c.curve;
        std::string error = "stale";
        EXPECT_FALSE(
            curve.adjustSharedEndpoints(cuttingPlane(), unitSphere(), start, nodeAt(1.2 + 1e-6, 2), c.budget, error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(curve.curve == c.curve.curve);
    }
    PairedIntersectionCurve curve = fitted;
    std::string error = "stale";
    EXPECT_TRUE(curve.adjustSharedEndpoints(cuttingPlane(), unitSphere(), start, end, 1e-3, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(curve.curve.controlPoints().front(), start.point);
}

// A cover node at longitude 0.7 whose capture box reaches the given ends.
SurfaceIntersectionNode coverNodeAt(double longitude, double reach) {
    const IntersectionPathNode node = nodeAt(longitude, 0);
    SurfaceIntersectionNode record;
    record.u1 = node.firstParameter.u;
    record.v1 = node.firstParameter.v;
    record.u2 = node.secondParameter.u;
    record.v2 = node.secondParameter.v;
    record.x = node.point.x();
    record.y = node.point.y();
    record.z = node.point.z();
    record.coveredBox = node.box;
    record.coreBox = {
        PatchInterval{record.u1 - reach, record.u1 + reach}, PatchInterval{record.v1 - reach, record.v1 + reach},
        PatchInterval{record.u2 - reach, record.u2 + reach}, PatchInterval{record.v2 - reach, record.v2 + reach}};
    return record;
}

OrderedIntersectionPath pathBetween(double a, double b, PathCallState& state) {
    OrderedIntersectionPath path;
    path.graphAxis = 2;
    IntersectionPathNode start = nodeAt(a, state.takeNodeId());
    IntersectionPathNode end = nodeAt(b, state.takeNodeId());
    PairedIntersectionCurve curve = fittedCircle(a, b, 1e-7);
    adjustSharedEndpoints(curve, cuttingPlane(), unitSphere(), start, end, 1e-3);
    path.nodes = {start, end};
    path.segments.push_back({start.id, end.id, circleChart(a, b), std::move(curve), true});
    return path;
}

TEST(NodeStubs, BothEndsOfAPathNearOneCoverNodeShareItsId) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    PathCallState state;
    OrderedIntersectionPath path = pathBetween(0.69, 0.71, state);
    const std::vector<SurfaceIntersectionNode> coverNodes{coverNodeAt(2.0, 0.01), coverNodeAt(0.7, 0.05)};
    state.coverNodeIds.assign(coverNodes.size(), 0);
    std::uint64_t next = 100;
    const CurveIdSource ids = [&next] { return CurveId(7, ++next); };
    attachNodeStubs(cuttingPlane(), unitSphere(), path, coverNodes, state, ids, 1e-3);
    ASSERT_EQ(path.segments.size(), 3u);
    ASSERT_EQ(path.nodes.size(), 4u);
    ASSERT_EQ(state.sharedNodes.size(), 1u);
    const std::uint64_t shared = state.sharedNodes.front();
    EXPECT_EQ(shared, 3u);  // the next id after the path's own two
    EXPECT_EQ(path.nodes.front().id, shared);
    EXPECT_EQ(path.nodes.back().id, shared);
    EXPECT_EQ(state.coverNodeIds[1], shared);
    EXPECT_EQ(state.coverNodeIds[0], 0u);
    const IntersectionPathSegment& front = path.segments.front();
    EXPECT_EQ(front.startNode, shared);
    EXPECT_EQ(front.endNode, path.nodes[1].id);
    EXPECT_FALSE(front.chart.certified);
    EXPECT_EQ(front.chart.reason, "Node stub");
    EXPECT_EQ(front.curve.curve.controlPoints().front(), path.nodes.front().point);
    EXPECT_EQ(front.curve.curve.controlPoints().back(), path.nodes[1].point);
    EXPECT_EQ(front.curve.curve.degree(), 3u);
    EXPECT_EQ(front.curve.firstParameterCurve.controlPoints().back(), path.nodes[1].firstParameter);
    // A chord of 0.01 of the circle strays about 1e-5 from the sphere.
    EXPECT_GT(front.curve.positionalBound, 1e-12);
    EXPECT_LT(front.curve.positionalBound, 1e-3);
    EXPECT_EQ(path.segments.back().endNode, shared);
    EXPECT_EQ(path.segments.back().curve.curve.id(), CurveId(7, 102));
}

TEST(NodeStubs, StubsAreRefusedOrSkippedAsTheRulesSay) {
    const topology::GeometryRevisionScope revision(kNewestGeometryRevision);
    const CurveIdSource repeat = [] { return CurveId(7, 1); };
    std::uint64_t next = 100;
    const CurveIdSource fresh = [&next] { return CurveId(7, ++next); };
    {
        SCOPED_TRACE("a stub longer than the tolerance allows");
        PathCallState state;
        OrderedIntersectionPath path = pathBetween(0.5, 0.9, state);
        const std::vector<SurfaceIntersectionNode> far{coverNodeAt(1.0, 0.2)};
        try {
            attachNodeStubs(cuttingPlane(), unitSphere(), path, far, state, fresh, 1e-6);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "A node's stub exceeds the path tolerance");
        }
    }
    {
        SCOPED_TRACE("a repeated curve identity");
        PathCallState state;
        state.curveIds.insert(CurveId(7, 1));
        OrderedIntersectionPath path = pathBetween(0.69, 0.71, state);
        try {
            attachNodeStubs(cuttingPlane(), unitSphere(), path, {coverNodeAt(0.7, 0.05)}, state, repeat, 1e-3);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Curve identities must be valid and unique");
        }
    }
    {
        SCOPED_TRACE("closed paths, empty paths and covers without nodes");
        PathCallState state;
        OrderedIntersectionPath closed = pathBetween(0.69, 0.71, state);
        closed.closed = true;
        attachNodeStubs(cuttingPlane(), unitSphere(), closed, {coverNodeAt(0.7, 0.05)}, state, fresh, 1e-3);
        EXPECT_EQ(closed.segments.size(), 1u);
        OrderedIntersectionPath open = pathBetween(0.69, 0.71, state);
        attachNodeStubs(cuttingPlane(), unitSphere(), open, {}, state, fresh, 1e-3);
        EXPECT_EQ(open.segments.size(), 1u);
        OrderedIntersectionPath empty;
        empty.nodes.push_back(nodeAt(0.7, 9));
        attachNodeStubs(cuttingPlane(), unitSphere(), empty, {coverNodeAt(0.7, 0.05)}, state, fresh, 1e-3);
        EXPECT_TRUE(empty.segments.empty());
        EXPECT_TRUE(state.sharedNodes.empty());
    }
}

}  // namespace
}  // namespace morvi::geometry
