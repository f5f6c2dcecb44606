#include "viewport/curve_targets.h"

#include "geometry/curves/analytic_curve.h"
#include "geometry/curves/bspline_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/point3.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef MORVI_TEST_WITH_OCCT
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom_BSplineCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace morvi::viewport {
namespace {

using geometry::Point3;

const CurveTargetRevisionId kRevision(4, 44);

struct SplineData {
    std::uint32_t degree;
    std::vector<Point3> controls;
    std::vector<double> knots;
    std::vector<std::uint32_t> multiplicities;
    std::vector<double> weights;  // empty: not rational
};

// A wavy cubic with uneven knots, and a rational quadratic (a quarter circle
// followed by a bulge).
std::vector<SplineData> referenceSplines() {
    const double w = std::sqrt(0.5);
    return {
        {3,
         {Point3(0, 0, 0), Point3(1, 2, 0), Point3(2, -1, 1), Point3(4, 3, 0), Point3(5, 0, -1), Point3(7, 1, 0)},
         {0.0, 0.3, 0.45, 1.0},
         {4, 1, 1, 4},
         {}},
        {2,
         {Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(-1, 1, 0.5), Point3(-2, 0, 0)},
         {0.0, 1.0, 2.0},
         {3, 2, 3},
         {1.0, w, 1.0, 3.0, 1.0}},
    };
}

struct TargetFixture {
    topology::BrepBuilder builder{7, {}, topology::standardBrepLimits()};
    topology::VertexId a;
    topology::VertexId b;
    topology::EdgeId line;
    topology::EdgeId reversedLine;
    topology::EdgeId spline;

    TargetFixture() {
        a = builder.addVertex(Point3(0, 0, 0));
        b = builder.addVertex(Point3(3, 0, 0));
        const geometry::CurveId lineCurve =
            builder.addLine(Point3(0, 0, 0), geometry::Direction3(1, 0, 0), {0.0, 3.0});
        line = builder.addEdge(lineCurve, a, b);
        reversedLine = builder.addEdgeWithSense(lineCurve, b, a, false);
        const SplineData data = referenceSplines()[0];
        const geometry::CurveId splineCurve =
            builder.addBSplineCurve(data.degree, data.controls, data.knots, data.multiplicities, false, false);
        spline = builder.addEdge(splineCurve, a, b);
    }

    CurvePointTarget target(topology::EdgeId edge, int pointKind) const {
        return {0, edge, pointKind, kRevision, std::nullopt};
    }
};

TEST(CurveTargets, RefusalsCarryTheirCodes) {
    TargetFixture f;
    const topology::Brep& brep = f.builder.brep();
    const CurveTargetRevisionId other(4, 45);
    const CurveTargetEdgeId unknown(7, 999);
    struct Case {
        CurvePointTarget target;
        CurveTargetRevisionId current;
        double tolerance;
        std::optional<CurveTargetEdgeId> override;
        const char* code;
    };
    CurvePointTarget face = f.target(f.line, 0);
    face.kind = 1;
    CurvePointTarget zeroWord = f.target(CurveTargetEdgeId(0, f.line.value()), 0);
    CurvePointTarget staleUnknown = f.target(unknown, 0);
    staleUnknown.revision = other;
    CurvePointTarget zeroRevision = f.target(f.line, 0);
    zeroRevision.revision = CurveTargetRevisionId(4, 0);
    CurvePointTarget changed = f.target(f.line, 1);
    changed.expectedVertex = f.a;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {face, kRevision, 1e-6, {}, "curve_target_not_brep_edge"},
        {zeroWord, kRevision, 1e-6, {}, "curve_target_not_brep_edge"},
        // Refused for its revision before the B-rep is looked at.
        {staleUnknown, kRevision, 1e-6, {}, "curve_target_stale_revision"},
        {zeroRevision, CurveTargetRevisionId(4, 0), 1e-6, {}, "curve_target_stale_revision"},
        {f.target(f.line, 0), kRevision, 0.0, {}, "curve_target_invalid_tolerance"},
        {f.target(f.line, 0), kRevision, nan, {}, "curve_target_invalid_tolerance"},
        {f.target(unknown, 0), kRevision, 1e-6, {}, "curve_target_missing_edge"},
        {f.target(f.line, 0), kRevision, 1e-6, unknown, "curve_target_missing_edge"},
        {changed, kRevision, 1e-6, {}, "curve_target_vertex_identity_changed"},
        {f.target(f.line, 3), kRevision, 1e-6, {}, "curve_target_unsupported_point_kind"},
        {f.target(f.line, -1), kRevision, 1e-6, {}, "curve_target_unsupported_point_kind"},
    };
    for (const Case& c : cases) {
        std::string code = "unset";
        EXPECT_FALSE(resolveCurveTargetPoint(c.target, c.current, brep, c.tolerance, &code, c.override)) << c.code;
        EXPECT_EQ(code, c.code);
        // A null code is allowed.
        EXPECT_FALSE(resolveCurveTargetPoint(c.target, c.current, brep, c.tolerance, nullptr, c.override));
    }
    // The override is what is looked up.
    std::string code;
    EXPECT_TRUE(resolveCurveTargetPoint(f.target(unknown, 0), kRevision, brep, 1e-6, &code, f.line));
    EXPECT_EQ(code, "");
}

TEST(CurveTargets, MissingVertexAndUnreachableLength) {
    topology::BrepBuilder builder(7, {}, topology::standardBrepLimits());
    const topology::VertexId a = builder.addVertex(Point3(0, 0, 0));
    // Controls so far apart over so short a domain that the speed overflows.
    const geometry::CurveId wild = builder.addBSplineCurve(1, {Point3(-1e300, 0, 0), Point3(1e300, 0, 0)},
                                                           {0.0, 1e-10}, {2, 2}, false, false);
    const topology::EdgeId edge = builder.addEdge(wild, a, topology::VertexId(7, 500));
    ASSERT_TRUE(edge.isValid());
    std::string code;
    EXPECT_FALSE(resolveCurveTargetPoint({0, edge, 1, kRevision, std::nullopt}, kRevision, builder.brep(), 1e-6, &code));
    EXPECT_EQ(code, "curve_target_missing_vertex");
    EXPECT_FALSE(resolveCurveTargetPoint({0, edge, 2, kRevision, std::nullopt}, kRevision, builder.brep(), 1e-6, &code));
    EXPECT_EQ(code, "curve_target_length_tolerance_unmet");
    // The start vertex exists.
    const auto start = resolveCurveTargetPoint({0, edge, 0, kRevision, a}, kRevision, builder.brep(), 1e-6, &code);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->vertex, a);
}

TEST(CurveTargets, VerticesAndMiddles) {
    TargetFixture f;
    const topology::Brep& brep = f.builder.brep();
    std::string code;
    const auto start = resolveCurveTargetPoint(f.target(f.line, 0), kRevision, brep, 1e-6, &code);
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->isVertex);
    EXPECT_EQ(start->vertex, f.a);
    EXPECT_EQ(start->parameter, 0.0);
    const auto end = resolveCurveTargetPoint(f.target(f.line, 1), kRevision, brep, 1e-6, &code);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->vertex, f.b);
    EXPECT_EQ(end->parameter, 3.0);
    EXPECT_EQ(end->point.x(), 3.0);
    // A reversed edge starts at the upper end of its curve's domain.
    const auto reversedStart = resolveCurveTargetPoint(f.target(f.reversedLine, 0), kRevision, brep, 1e-6, &code);
    ASSERT_TRUE(reversedStart);
    EXPECT_EQ(reversedStart->vertex, f.b);
    EXPECT_EQ(reversedStart->parameter, 3.0);
    EXPECT_EQ(resolveCurveTargetPoint(f.target(f.reversedLine, 1), kRevision, brep, 1e-6, &code)->parameter, 0.0);
    // A straight edge's middle is the domain midpoint exactly, with no
    // quadrature rounding.
    const auto middle = resolveCurveTargetPoint(f.target(f.line, 2), kRevision, brep, 1e-6, &code);
    ASSERT_TRUE(middle);
    EXPECT_FALSE(middle->isVertex);
    EXPECT_EQ(middle->parameter, 1.5);
    EXPECT_EQ(middle->point.x(), 1.5);
    // A spline's middle halves its length.
    const auto splineMiddle = resolveCurveTargetPoint(f.target(f.spline, 2), kRevision, brep, 1e-6, &code);
    ASSERT_TRUE(splineMiddle);
    const geometry::AnalyticCurve& curve = *brep.findCurve(brep.findEdge(f.spline)->curve);
    const double t = splineMiddle->parameter;
    double total = 0.0;
    double firstHalf = 0.0;
    for (const ArcLengthSpan& span : arcLengthTable(curve, 1e-9)) {
        total += span.length;
        if (span.end <= t) {
            firstHalf += span.length;
        } else if (span.start < t) {
            firstHalf += arcLength(curve, span.start, t);
        }
    }
    EXPECT_NEAR(firstHalf, total / 2, 1e-6);
    EXPECT_EQ(splineMiddle->point, curve.evaluate(t).point);
}

TEST(CurveTargets, BreakpointsAndTheSpanCap) {
    const SplineData data = referenceSplines()[0];
    const geometry::AnalyticCurve curve(geometry::BSplineCurve(geometry::CurveId(1, 1), data.degree, data.controls,
                                                               data.knots, data.multiplicities, false, false));
    EXPECT_EQ(curveBreakpoints(curve), (std::vector<double>{0.0, 0.3, 0.45, 1.0}));
    // A span handed a wrong length cannot be resolved at depth 0.
    std::vector<ArcLengthSpan> out;
    try {
        refineArcLength(curve, {0.0, 0.3, 1.0}, 1e-12, 0, out);
        FAIL() << "expected a refusal";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Curve length tolerance was not reached");
    }
}

#ifdef MORVI_TEST_WITH_OCCT
Handle(Geom_BSplineCurve) referenceCurve(const SplineData& data) {
    TColgp_Array1OfPnt poles(1, int(data.controls.size()));
    for (std::size_t i = 0; i < data.controls.size(); ++i) {
        poles.SetValue(int(i) + 1, gp_Pnt(data.controls[i].x(), data.controls[i].y(), data.controls[i].z()));
    }
    TColStd_Array1OfReal knots(1, int(data.knots.size()));
    TColStd_Array1OfInteger mults(1, int(data.knots.size()));
    for (std::size_t i = 0; i < data.knots.size(); ++i) {
        knots.SetValue(int(i) + 1, data.knots[i]);
        mults.SetValue(int(i) + 1, int(data.multiplicities[i]));
    }
    if (data.weights.empty()) return new Geom_BSplineCurve(poles, knots, mults, int(data.degree));
    TColStd_Array1OfReal weights(1, int(data.weights.size()));
    for (std::size_t i = 0; i < data.weights.size(); ++i) weights.SetValue(int(i) + 1, data.weights[i]);
    return new Geom_BSplineCurve(poles, weights, knots, mults, int(data.degree));
}

geometry::AnalyticCurve ourCurve(const SplineData& data) {
    if (data.weights.empty()) {
        return geometry::BSplineCurve(geometry::CurveId(1, 1), data.degree, data.controls, data.knots,
                                      data.multiplicities, false, false);
    }
    return geometry::RationalBSplineCurve(geometry::CurveId(1, 1), data.degree, data.controls, data.knots,
                                          data.multiplicities, data.weights, false, false);
}

// Lengths and mid-length points against the reference library's abscissa
// computation, within the length tolerance.
TEST(CurveTargets, LengthsAgreeWithTheReference) {
    for (const SplineData& data : referenceSplines()) {
        const geometry::AnalyticCurve curve = ourCurve(data);
        GeomAdaptor_Curve reference(referenceCurve(data));
        const double lower = data.knots.front();
        const double upper = data.knots.back();
        for (const double tolerance : {1e-3, 1e-6, 1e-9}) {
            double total = 0.0;
            for (const ArcLengthSpan& span : arcLengthTable(curve, tolerance)) total += span.length;
            const double expected = GCPnts_AbscissaPoint::Length(reference, lower, upper, 1e-12);
            EXPECT_NEAR(total, expected, tolerance) << tolerance;
            const double middle = midParameterByLength(curve, tolerance);
            const double firstHalf = GCPnts_AbscissaPoint::Length(reference, lower, middle, 1e-12);
            EXPECT_NEAR(firstHalf, expected / 2, tolerance) << tolerance;
        }
    }
}
#endif

}  // namespace
}  // namespace morvi::viewport
