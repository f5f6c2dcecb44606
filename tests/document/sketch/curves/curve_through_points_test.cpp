// Curves through points: the spans against scipy's natural cubic spline on
// chord-length parameters (natural_splines.py), the input checks, the Curve
// sketch built from them with its frames and identities, its length and its
// consistency check.

#include "document/sketch/curves/curve_through_points.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial_entity_curve.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/sketch/python_oracle.h"

namespace morvi::document {
namespace {

using geometry::Point3;
using testing::failureText;

struct NaturalSplineSample {
    int set;
    int span;
    double fraction;
    double x, y, z;
};
#include "tests/document/sketch/curves/natural_splines.inc"

ReferenceCurveInputs curveInputsOf(const std::vector<std::array<double, 3>>& points) {
    ReferenceCurveInputs inputs;
    for (const auto& p : points) inputs.points.emplace_back(p[0], p[1], p[2]);
    return inputs;
}

Point3 spanBezierAt(const CurveSpan& b, double x) {
    const double w0 = (1 - x) * (1 - x) * (1 - x), w1 = 3 * x * (1 - x) * (1 - x), w2 = 3 * x * x * (1 - x),
                 w3 = x * x * x;
    return Point3(w0 * b[0].x() + w1 * b[1].x() + w2 * b[2].x() + w3 * b[3].x(),
                  w0 * b[0].y() + w1 * b[1].y() + w2 * b[2].y() + w3 * b[3].y(),
                  w0 * b[0].z() + w1 * b[1].z() + w2 * b[2].z() + w3 * b[3].z());
}

double pointGap3(const Point3& a, const Point3& b) { return std::hypot(a.x() - b.x(), a.y() - b.y(), a.z() - b.z()); }

struct CurveSpanIds {
    std::uint64_t next = 100;
    SketchEntityIdSource source() {
        return [this] { return SketchEntityId(4, next++); };
    }
};

TEST(CurveThroughPointsTest, SpansAreScipysNaturalSpline) {
    for (std::size_t set = 0; set < kNaturalSplinePointSets.size(); ++set) {
        const ReferenceCurveInputs inputs = curveInputsOf(kNaturalSplinePointSets[set]);
        const std::vector<CurveSpan> spans = curveThroughPointsSpans(inputs);
        ASSERT_EQ(spans.size(), inputs.points.size() - 1);
        for (std::size_t k = 0; k < spans.size(); ++k) {
            EXPECT_EQ(spans[k][0], inputs.points[k]);
            EXPECT_EQ(spans[k][3], inputs.points[k + 1]);
        }
    }
    for (const NaturalSplineSample& s : kNaturalSplineSamples) {
        const std::vector<CurveSpan> spans = curveThroughPointsSpans(curveInputsOf(kNaturalSplinePointSets[s.set]));
        const Point3 p = spanBezierAt(spans[s.span], s.fraction);
        EXPECT_LT(pointGap3(p, Point3(s.x, s.y, s.z)), 1e-10 * (1 + std::hypot(s.x, s.y, s.z)))
            << s.set << " " << s.span << " " << s.fraction;
    }
}

TEST(CurveThroughPointsTest, ScipyTableMatchesItsGenerator) {
    const std::optional<std::string> python = testing::pythonWithModules({"scipy", "numpy"});
    if (!python) GTEST_SKIP() << "python3-scipy is not installed";
    const std::string folder = testing::documentTestFolder() + "sketch/curves/";
    const std::optional<std::string> generated = testing::runPythonScript(*python, folder + "natural_splines.py");
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(*generated, testing::readTextFile(folder + "natural_splines.inc"));
}

TEST(CurveThroughPointsTest, StraightSpansAndInputChecks) {
    const std::vector<CurveSpan> two = curveThroughPointsSpans(curveInputsOf({{0, 0, 0}, {3, 6, 9}}));
    ASSERT_EQ(two.size(), 1U);
    EXPECT_LT(pointGap3(two[0][1], Point3(1, 2, 3)), 1e-15);
    EXPECT_LT(pointGap3(two[0][2], Point3(2, 4, 6)), 1e-15);
    for (const CurveSpan& span : curveThroughPointsSpans(curveInputsOf({{0, 0, 0}, {1, 2, 2}, {4, 8, 8}}))) {
        for (const Point3& b : span) EXPECT_NEAR(b.y(), 2 * b.x(), 1e-12);
    }
    EXPECT_TRUE(curveThroughPointsSpans(curveInputsOf({{1, 1, 1}})).empty());

    struct Case {
        std::vector<std::array<double, 3>> points;
        std::string expected;
    };
    std::vector<std::array<double, 3>> many;
    for (int k = 0; k < 201; ++k) many.push_back({double(k), 0, 0});
    const std::vector<Case> cases{
        {{{0, 0, 0}}, "reference_curve_invalid: a curve through points needs at least two points"},
        {many, "reference_curve_invalid: a curve through points takes at most 200 points"},
        {{many.begin(), many.end() - 1}, "ok"},
        {{{0, 0, 0}, {1, 0, 1000000.5}}, "reference_curve_invalid: point 2 is out of range"},
        {{{0, 0, 0}, {1, 0, 1000000}}, "ok"},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0.00001}},
         "reference_curve_points_coincide: point 3 lies on the point before it"},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0.0000101}}, "ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureText([&] { curveInputsOf(c.points).check(1e-5); }), c.expected) << c.points.size();
    ReferenceCurveInputs other = curveInputsOf({{0, 0, 0}, {1, 0, 0}});
    other.kind = 2;
    EXPECT_EQ(failureText([&] { other.check(1e-5); }),
              "reference_curve_invalid: this version makes a curve through points only");
}

TEST(CurveThroughPointsTest, TheCurveSketch) {
    CurveSpanIds ids;
    SketchFeature planar;
    EXPECT_EQ(failureText([&] {
                  planar.buildCurveThroughPoints(curveInputsOf({{0, 0, 0}, {1, 0, 0}}), 1e-5, ids.source());
              }),
              "reference_curve_invalid: a reference curve lies in a 3D sketch");

    SketchFeature sketch;
    sketch.sketchKind = SketchKind::spatial;
    sketch.dimensions.emplace_back();
    sketch.text.emplace();
    sketch.helicalCurve.emplace();
    // A chord along z: the frame's axis is y (z changes most, y and x tie).
    sketch.buildCurveThroughPoints(curveInputsOf({{1, 2, 0}, {1, 2, 5}}), 1e-5, ids.source());
    ASSERT_EQ(sketch.entities.size(), 1U);
    const auto& spline = std::get<SketchSplineEntity>(sketch.entities[0]);
    const SpatialPlacement& placement = sketch.spatialPlacements.at(0);
    EXPECT_EQ(placement.frame.axis(), geometry::Direction3(0, 1, 0));
    EXPECT_EQ(placement.frame.xDirection(), geometry::Direction3(0, 0, 1));
    EXPECT_EQ(spline.controls.front(), geometry::ParameterPoint2(0, 1));
    EXPECT_EQ(placement.offsets, (std::vector<double>{2, 2, 2, 2}));
    EXPECT_EQ(spline.knots, (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_TRUE(sketch.dimensions.empty());
    EXPECT_FALSE(sketch.text);
    EXPECT_FALSE(sketch.helicalCurve);
    EXPECT_NO_THROW(sketch.validateCurveThroughPoints());

    // More points keep the first identity and add fresh ones; the placed
    // spans are the spline's spans.
    const ReferenceCurveInputs wiggly = curveInputsOf(kNaturalSplinePointSets[2]);
    sketch.buildCurveThroughPoints(wiggly, 1e-5, ids.source());
    ASSERT_EQ(sketch.entities.size(), 6U);
    EXPECT_EQ(sketchEntityId(sketch.entities[0]), SketchEntityId(4, 100));
    EXPECT_EQ(sketchEntityId(sketch.entities[1]), SketchEntityId(4, 101));
    EXPECT_EQ(sketchEntityId(sketch.entities[5]), SketchEntityId(4, 105));
    const std::vector<CurveSpan> spans = curveThroughPointsSpans(wiggly);
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const SpatialEntityCurve placed = placedSpatialEntity(sketch, sketch.entities[k]);
        for (const double x : {0.0, 0.3, 1.0})
            EXPECT_LT(pointGap3(placed.pointAt(x), spanBezierAt(spans[k], x)), 1e-12);
    }
    EXPECT_NO_THROW(sketch.validateCurveThroughPoints());
    // Fewer points drop the identities beyond them.
    sketch.buildCurveThroughPoints(curveInputsOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), 1e-5, ids.source());
    ASSERT_EQ(sketch.entities.size(), 2U);
    EXPECT_EQ(sketchEntityId(sketch.entities[1]), SketchEntityId(4, 101));

    const SketchFeature before = sketch;
    EXPECT_EQ(failureText([&] {
                  sketch.buildCurveThroughPoints(curveInputsOf({{0, 0, 0}}), 1e-5, ids.source());
              }),
              "reference_curve_invalid: a curve through points needs at least two points");
    EXPECT_EQ(sketch, before);

    const std::string nothingElse = "reference_curve_invalid: a Curve holds its curve and nothing else";
    const std::string cubic = "reference_curve_invalid: a Curve's spans are cubic curves of four controls";
    const std::vector<std::pair<std::function<void(SketchFeature&)>, std::string>> cases{
        {[](SketchFeature& s) { s.dimensions.emplace_back(); }, nothingElse},
        {[](SketchFeature& s) { s.spatialPlacements.pop_back(); }, nothingElse},
        {[](SketchFeature& s) { s.curveInputs->points.emplace_back(3, 3, 3); }, nothingElse},
        {[](SketchFeature& s) { s.curveInputs->kind = 0; },
         "reference_curve_invalid: the curve's inputs are not ones this version knows"},
        {[](SketchFeature& s) { std::get<SketchSplineEntity>(s.entities[0]).construction = true; }, cubic},
        {[](SketchFeature& s) { std::get<SketchSplineEntity>(s.entities[1]).controls.pop_back(); }, cubic},
        {[](SketchFeature& s) {
             s.entities[0] = SketchLineEntity{SketchEntityId(4, 1), {0, 0}, {1, 0}};
         },
         cubic},
        {[](SketchFeature& s) { s.curveInputs->points[0] = Point3(0, 0, -2000000); },
         "reference_curve_invalid: a point is out of range"},
    };
    for (const auto& [change, expected] : cases) {
        SketchFeature broken = sketch;
        change(broken);
        EXPECT_EQ(failureText([&] { broken.validateCurveThroughPoints(); }), expected);
    }
}

TEST(CurveThroughPointsTest, Lengths) {
    EXPECT_EQ(measureCurveThroughPoints(curveInputsOf({{1, 1, 1}})).length, 0.0);
    const CurveMeasure straight = measureCurveThroughPoints(curveInputsOf({{0, 0, 0}, {3, 4, 12}}));
    EXPECT_NEAR(straight.length, 13.0, 1e-12);
    EXPECT_EQ(straight.end, Point3(3, 4, 12));
    // Against a fine polyline through the spans.
    for (const auto& points : kNaturalSplinePointSets) {
        const ReferenceCurveInputs inputs = curveInputsOf(points);
        double polyline = 0.0;
        for (const CurveSpan& span : curveThroughPointsSpans(inputs)) {
            for (int k = 0; k < 20000; ++k)
                polyline += pointGap3(spanBezierAt(span, k / 2e4), spanBezierAt(span, (k + 1) / 2e4));
        }
        EXPECT_NEAR(measureCurveThroughPoints(inputs).length, polyline, 1e-6 * polyline);
    }
}

}  // namespace
}  // namespace morvi::document
