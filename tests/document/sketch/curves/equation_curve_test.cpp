// Equation-driven curves fitted from their formulas: the fitted shape
// against the curve's closed form, the placement on a coordinate system's
// axes, the input keys, the description, and every refusal in the order a
// fit reaches it.

#include "document/sketch/curves/equation_curve.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/records/world_frame.h"
#include "document/sketch/curves/equation_curve_fit.h"
#include "document/sketch/curves/equation_curve_placement.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using geometry::LengthUnit;
using testing::failureText;
constexpr double equationTestPi = std::numbers::pi;

SketchEquationCurve cartesianCurve(std::vector<std::string> equations, std::vector<std::int8_t> axes,
                                   std::string start = "0", std::string end = "1") {
    SketchEquationCurve curve;
    curve.equations = std::move(equations);
    curve.axes = std::move(axes);
    curve.start = std::move(start);
    curve.end = std::move(end);
    return curve;
}

geometry::ParameterPoint2 fittedPointAt(const FittedEquationCurve& fitted, double u) {
    return sketchEntityPoint(SketchEntity(static_cast<const SketchSplineEntity&>(fitted)), u);
}

FittedEquationCurve fitInPlane(SketchEquationCurve curve, LengthUnit unit = LengthUnit::millimetres,
                               const std::vector<DocumentVariable>& variables = {}) {
    return fitEquationCurve(curve, false, variables, unit, 1e-5, nullptr);
}

// A system at (1, 2, 3) whose axis is world y: its axes 1 and 3 lie in the
// XY plane, its axis 2 along -z.
geometry::AxisPlacement3 uprightEquationSystem() {
    return geometry::AxisPlacement3(geometry::Point3(1, 2, 3), geometry::Direction3(0, 1, 0),
                                    geometry::Direction3(1, 0, 0));
}

TEST(EquationCurveTest, APolarQuarterCircleInMillimetresAndMetres) {
    SketchEquationCurve curve = cartesianCurve({"10 mm", "90 * t"}, {1, 2});
    curve.polar = true;
    for (const auto& [unit, radius] : {std::pair{LengthUnit::millimetres, 10.0}, std::pair{LengthUnit::metres, 0.01}}) {
        SketchEquationCurve copy = curve;
        const FittedEquationCurve fitted = fitEquationCurve(copy, false, {}, unit, radius * 1e-6, nullptr);
        EXPECT_EQ(fitted.degree, 3);
        EXPECT_TRUE(fitted.drivenByEquations);
        EXPECT_TRUE(fitted.heights.empty());
        EXPECT_EQ(fitted.knots.size(), fitted.controls.size() + 4);
        for (int k = 0; k <= 400; ++k) {
            const double u = k / 400.0;
            const geometry::ParameterPoint2 p = fittedPointAt(fitted, u);
            EXPECT_NEAR(p.u, radius * std::cos(u * equationTestPi / 2), radius * 1e-6) << u;
            EXPECT_NEAR(p.v, radius * std::sin(u * equationTestPi / 2), radius * 1e-6) << u;
        }
    }
}

TEST(EquationCurveTest, RangeDirectionAxisEntriesAndHeights) {
    const FittedEquationCurve forward = fitInPlane(cartesianCurve({"t * 10 mm", "t ^ 2 * 4 mm"}, {1, 2}, "0", "1"));
    const FittedEquationCurve backward = fitInPlane(cartesianCurve({"t * 10 mm", "t ^ 2 * 4 mm"}, {1, 2}, "1", "0"));
    const FittedEquationCurve swapped = fitInPlane(cartesianCurve({"t * 10 mm", "t ^ 2 * 4 mm"}, {2, 1}));
    const FittedEquationCurve mirrored = fitInPlane(cartesianCurve({"t * 10 mm", "t ^ 2 * 4 mm"}, {-1, 2}));
    for (const double u : {0.0, 0.2, 0.55, 1.0}) {
        const geometry::ParameterPoint2 p = fittedPointAt(forward, u);
        EXPECT_NEAR(p.u, 10 * u, 1e-9);
        EXPECT_NEAR(p.v, 4 * u * u, 1e-9);
        const geometry::ParameterPoint2 b = fittedPointAt(backward, 1 - u);
        EXPECT_NEAR(b.u, p.u, 1e-9);
        EXPECT_NEAR(b.v, p.v, 1e-9);
        EXPECT_NEAR(fittedPointAt(swapped, u).u, p.v, 1e-9);
        EXPECT_NEAR(fittedPointAt(swapped, u).v, p.u, 1e-9);
        EXPECT_NEAR(fittedPointAt(mirrored, u).u, -p.u, 1e-9);
    }
    EXPECT_EQ(forward.controls.front(), geometry::ParameterPoint2(0, 0));
    EXPECT_EQ(backward.controls.front(), geometry::ParameterPoint2(10, 4));

    SketchEquationCurve spatial = cartesianCurve({"cos(360 * t) * 3 mm", "sin(360 * t) * 3 mm", "t * 7 mm"}, {1, 2, 3});
    const FittedEquationCurve helix = fitEquationCurve(spatial, true, {}, LengthUnit::millimetres, 1e-5, nullptr);
    ASSERT_EQ(helix.heights.size(), helix.controls.size());
    const SketchSplineEntity& spline = helix;
    for (const double u : {0.0, 0.3, 1.0}) EXPECT_NEAR(*splineScalarAt(spline, helix.heights, u), 7 * u, 1e-6);
}

TEST(EquationCurveTest, ACurveOnACoordinateSystemsAxes) {
    const EquationCurvePlacement placement = projectEquationCurveSystem(worldFrame(), uprightEquationSystem());
    EXPECT_EQ(placement.origin, (std::array<double, 2>{1, 2}));
    EXPECT_EQ(placement.axisInPlane, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(placement.axes[0], (std::array<double, 2>{1, 0}));
    EXPECT_EQ(placement.axes[2], (std::array<double, 2>{0, 1}));

    SketchEquationCurve curve = cartesianCurve({"t * 10 mm", "t * 5 mm"}, {1, -3});
    curve.system = FeatureId(1, 5);
    const FittedEquationCurve fitted = fitEquationCurve(curve, false, {}, LengthUnit::millimetres, 1e-5, &placement);
    const geometry::ParameterPoint2 end = fittedPointAt(fitted, 1.0);
    EXPECT_NEAR(end.u, 11.0, 1e-12);
    EXPECT_NEAR(end.v, -3.0, 1e-12);
    EXPECT_EQ(curve.inputKeys, (std::vector<std::string>{"@start=0", "@end=1", "@system=1,2,1,0,0,1"}));

    curve.axes = {1, 2};
    EXPECT_EQ(failureText([&] { (void)fitEquationCurve(curve, false, {}, LengthUnit::millimetres, 1e-5, &placement); }),
              "equation_curve_system: an equation's axis does not lie in the sketch's plane");
    const EquationCurvePlacement tilted = projectEquationCurveSystem(
        worldFrame(), geometry::AxisPlacement3(geometry::Point3(0, 0, 0), geometry::Direction3(1, 1, 1),
                                               geometry::Direction3(1, 0, 0)));
    EXPECT_EQ(failureText([&] { checkEquationCurvePlacement(curve, &tilted); }),
              "equation_curve_system: the coordinate system has no plane parallel to the sketch");

    // The sketch finds its curve's system through the frames.
    SketchFeature sketch;
    curve.axes = {1, 3};
    const CoordinateFrameLookup frames = [](const FeatureId& id) {
        if (id != FeatureId(1, 5)) throw std::invalid_argument("Select a valid coordinate system feature");
        return uprightEquationSystem();
    };
    EXPECT_EQ(equationCurvePlacement(sketch, curve, frames), placement);
    curve.system = FeatureId(1, 6);
    EXPECT_EQ(failureText([&] { (void)equationCurvePlacement(sketch, curve, frames); }),
              "equation_curve_system: the curve's coordinate system is not available");
    EXPECT_EQ(failureText([&] { (void)equationCurvePlacement(sketch, curve, {}); }),
              "equation_curve_system: the curve's coordinate system is not available");
    sketch.sketchKind = SketchKind::spatial;
    EXPECT_EQ(failureText([&] { (void)equationCurvePlacement(sketch, curve, frames); }),
              "equation_curve_system: a curve in a 3D sketch uses the sketch's coordinate system");
    curve.system.reset();
    EXPECT_EQ(equationCurvePlacement(sketch, curve, frames), std::nullopt);
}

TEST(EquationCurveTest, InputKeysFollowExactlyWhatTheCurveUses) {
    const std::vector<DocumentVariable> variables{
        {"Wall", "2.5 mm", ""}, {"r", "wall * t", ""}, {"unused", "7 mm", ""}, {"n", "4", ""}};
    SketchEquationCurve curve = cartesianCurve({"r", "t * 1 mm"}, {1, 2}, "0", "n / 2");
    SketchEquationCurve again = curve;
    (void)fitEquationCurve(curve, false, variables, LengthUnit::millimetres, 1e-5, nullptr);
    (void)fitEquationCurve(again, false, variables, LengthUnit::millimetres, 1e-5, nullptr);
    EXPECT_EQ(again.inputKeys, curve.inputKeys);
    EXPECT_EQ(curve.inputKeys, (std::vector<std::string>{"@start=0", "@end=2", "r:wall * t", "wall=2.5"}));

    std::vector<DocumentVariable> changed = variables;
    changed[0].expression = "3 mm";
    changed[2].expression = "8 mm";
    (void)fitEquationCurve(again, false, changed, LengthUnit::millimetres, 1e-5, nullptr);
    EXPECT_EQ(again.inputKeys, (std::vector<std::string>{"@start=0", "@end=2", "r:wall * t", "wall=3"}));
}

TEST(EquationCurveTest, Descriptions) {
    SketchEquationCurve curve = cartesianCurve({"t * 1 mm", "2 mm"}, {2, -1}, "0", "pi");
    EXPECT_EQ(describeEquationCurve(curve), "axis 2 = t * 1 mm, axis 1 = 2 mm, t from 0 to pi");
    curve.polar = true;
    EXPECT_EQ(describeEquationCurve(curve), "r = t * 1 mm, theta = 2 mm, t from 0 to pi");
    curve.polar = false;
    curve.axes = {7};
    curve.equations.push_back("3 mm");
    EXPECT_EQ(describeEquationCurve(curve), "axis 3 = t * 1 mm, 2 = 2 mm, 3 = 3 mm, t from 0 to pi");
    EXPECT_EQ(equationKinds(cartesianCurve({"a", "b", "c"}, {1, 2, 3})), (std::vector<std::int32_t>{1, 1, 1}));
    EXPECT_EQ(equationKind(true, 1), 2);
    EXPECT_EQ(equationKind(true, 0), 1);
}

// Each case breaks one thing (some two, to show which check comes first).
TEST(EquationCurveTest, RefusalsInTheOrderOfTheFit) {
    struct Case {
        const char* name;
        std::function<void(SketchEquationCurve&, bool& spatial, double& tolerance, LengthUnit& unit)> breakIt;
        std::string expected;
    };
    using C = SketchEquationCurve;
    const std::vector<Case> cases{
        {"system in 3-D",
         [](C& c, bool& s, double&, LengthUnit&) {
             s = true;
             c.system = FeatureId(1, 5);
             c.polar = true;
         },
         "equation_curve_system: a curve in a 3D sketch uses the sketch's coordinate system"},
        {"polar in 3-D",
         [](C& c, bool& s, double&, LengthUnit&) {
             s = true;
             c.polar = true;
         },
         "equation_curve_invalid: a curve in a 3D sketch is Cartesian"},
        {"count", [](C&, bool& s, double&, LengthUnit&) { s = true; },
         "equation_curve_invalid: the curve needs 3 equations, each with its axis"},
        {"axis twice",
         [](C& c, bool&, double&, LengthUnit&) {
             c.axes = {1, -1};
         },
         "equation_curve_axes: each equation needs an axis of its own"},
        {"axis 3 in 2-D",
         [](C& c, bool&, double&, LengthUnit&) {
             c.axes = {1, 3};
         },
         "equation_curve_axes: each equation needs an axis of its own"},
        {"angle unit",
         [](C& c, bool&, double& t, LengthUnit&) {
             c.angleUnit = 2;
             t = 0;
         },
         "equation_curve_invalid: the curve's angle unit is not supported"},
        {"system without placement",
         [](C& c, bool&, double& t, LengthUnit&) {
             c.system = FeatureId(1, 5);
             t = 0;
         },
         "equation_curve_system: the curve's coordinate system is not available"},
        {"tolerance",
         [](C& c, bool&, double& t, LengthUnit&) {
             t = std::nan("");
             c.start = "x";
         },
         "equation_curve_invalid: the tolerance is not positive"},
        {"start", [](C& c, bool&, double&, LengthUnit&) { c.start = "t"; },
         "equation_curve_range: Start: t is the curve variable and can be used only in a curve's equations"},
        {"end", [](C& c, bool&, double&, LengthUnit&) { c.end = "1 mm"; },
         "equation_curve_range: End: A number is needed here, not a length"},
        {"equal range",
         [](C& c, bool&, double&, LengthUnit& u) {
             c.end = "0";
             u = LengthUnit(7);
         },
         "equation_curve_range: Start and End must differ"},
        {"unit",
         [](C& c, bool&, double&, LengthUnit& u) {
             u = LengthUnit(7);
             c.equations[0] = "sqrt(0.5 - t) * 1 mm";
         },
         "Unknown length unit"},
        {"undefined", [](C& c, bool&, double&, LengthUnit&) { c.equations[0] = "sqrt(0.5 - t) * 1 mm"; },
         "equation_curve_undefined: at t = 1: Square root of a negative number"},
        {"corner", [](C& c, bool&, double&, LengthUnit&) { c.equations[1] = "abs(t - 0.3) * 10 mm"; },
         "equation_curve_not_smooth: the curve has a corner or a jump; draw it as two curves that share an end"},
        {"too long", [](C& c, bool&, double&, LengthUnit&) { c.equations[1] = "sin(1800000 * t) * 1 mm"; },
         "equation_curve_too_long: the curve needs more than 16384 spans to hold its shape; shorten its range or "
         "draw it as several curves"},
        {"degenerate",
         [](C& c, bool&, double&, LengthUnit&) {
             c.equations = {"2 mm", "3 mm + t * 0.000001 mm"};
         },
         "equation_curve_degenerate: the curve is shorter than the modelling tolerance"},
    };
    for (const Case& c : cases) {
        SketchEquationCurve curve = cartesianCurve({"t * 10 mm", "t * 2 mm"}, {1, 2});
        bool spatial = false;
        double tolerance = 1e-5;
        LengthUnit unit = LengthUnit::millimetres;
        c.breakIt(curve, spatial, tolerance, unit);
        const SketchEquationCurve before = curve;
        EXPECT_EQ(failureText([&] { (void)fitEquationCurve(curve, spatial, {}, unit, tolerance, nullptr); }),
                  c.expected)
            << c.name;
        EXPECT_EQ(curve, before) << c.name;
    }
}

}  // namespace
}  // namespace morvi::document
