// Helical Curves: their parameters resolved and refused, the helix's point,
// derivatives, handedness and length against closed forms, the formulas the
// sketch holds, and the sketch built, refreshed and checked.

#include "document/sketch/curves/helical_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using geometry::LengthUnit;
using testing::failureText;
constexpr double helixTestPi = std::numbers::pi;

HelicalCurveParameters springHelix(double diameter = 10, double pitch = 2, double extent = 9) {
    HelicalCurveParameters p;
    p.diameter = diameter;
    p.pitch = pitch;
    p.extent = extent;
    return p;
}

HelicalCurveParameters resolvedHelix(HelicalCurveParameters p) {
    p.resolve(1e-5);
    return p;
}

TEST(HelicalCurveTest, ResolvingDerivesTheOtherInputs) {
    HelicalCurveParameters byAngle = springHelix();
    byAngle.pitchInput = 2;
    byAngle.angle = 45;
    byAngle.resolve(1e-5);
    EXPECT_NEAR(byAngle.pitch, 10 * helixTestPi, 1e-12);
    EXPECT_NEAR(byAngle.revolutions, 9 / (10 * helixTestPi), 1e-15);

    HelicalCurveParameters byTurns = springHelix(10, 4, 0);
    byTurns.extentInput = 2;
    byTurns.revolutions = 2.5;
    byTurns.resolve(1e-5);
    EXPECT_EQ(byTurns.extent, 10.0);
    EXPECT_NEAR(byTurns.angle, std::atan(4 / (10 * helixTestPi)) * 180 / helixTestPi, 1e-12);

    const HelicalCurveParameters byExtent = resolvedHelix(springHelix(10, 4, 10));
    EXPECT_EQ(byExtent.revolutions, 2.5);
}

TEST(HelicalCurveTest, ResolvingRefusesBadValues) {
    struct Case {
        const char* name;
        std::function<void(HelicalCurveParameters&)> breakIt;
        std::string sentence;
    };
    const std::vector<Case> cases{
        {"axis", [](auto& p) { p.axis = 4; }, "the axis is one of the system's three"},
        {"diameter twice the tolerance", [](auto& p) { p.diameter = 2e-5; }, "the diameter must be greater than 0"},
        {"diameter huge", [](auto& p) { p.diameter = 1000001; }, "the diameter must be greater than 0"},
        {"angle",
         [](auto& p) {
             p.pitchInput = 2;
             p.angle = 90;
         },
         "the helix angle must be above 0 and below 90 degrees"},
        {"pitch", [](auto& p) { p.pitch = std::nan(""); }, "the pitch must be greater than 0"},
        {"revolutions",
         [](auto& p) {
             p.extentInput = 2;
             p.revolutions = 0;
         },
         "the revolutions must be greater than 0"},
        {"extent", [](auto& p) { p.extent = 1e-5; }, "the extent must be greater than 0"},
        {"too many turns", [](auto& p) { p.pitch = 1e-3; }, "a helix has at most 4096 revolutions"},
        {"offset", [](auto& p) { p.offset = -1000001; }, "the offset is too large"},
        {"start angle", [](auto& p) { p.startAngle = INFINITY; }, "the start angle is too large"},
        {"taper", [](auto& p) { p.taper = -90; }, "the taper must be between -90 and 90 degrees"},
        {"closing taper",
         [](auto& p) {
             p.taper = -10;
             p.extent = 40;
         },
         "with this taper the helix closes to a point at an extent of 28.356 mm; shorten the extent or reduce the "
         "taper"},
    };
    for (const Case& c : cases) {
        HelicalCurveParameters p = springHelix();
        c.breakIt(p);
        EXPECT_EQ(failureText([&] { p.resolve(1e-5); }), "helical_curve_value_invalid: " + c.sentence) << c.name;
    }
    HelicalCurveParameters atLimit = springHelix(10, 9.0 / 4096, 9);
    EXPECT_NO_THROW(atLimit.resolve(1e-5));
}

TEST(HelicalCurveTest, PointsDerivativesAndHandedness) {
    HelicalCurveParameters p = resolvedHelix(springHelix(10, 2, 9));
    p.clockwise = true;
    p.offset = 3;
    // A quarter turn of a right-hand helix on z from x: a quarter circle
    // counter-clockwise seen from above, half a millimetre up.
    const HelixVector quarter = helicalCurvePoint(p, 0.25);
    EXPECT_NEAR(quarter[0], 0.0, 1e-12);
    EXPECT_NEAR(quarter[1], 5.0, 1e-12);
    EXPECT_NEAR(quarter[2], 3.5, 1e-12);

    const auto torsionSign = [](const HelicalCurveParameters& q) {
        const double x = 0.7, h = 1e-4;
        const HelicalCurveDerivatives d = helicalCurveDerivatives(q, x);
        const HelicalCurveDerivatives ahead = helicalCurveDerivatives(q, x + h);
        const HelicalCurveDerivatives behind = helicalCurveDerivatives(q, x - h);
        HelixVector third;
        for (int k = 0; k < 3; ++k) {
            // The derivatives agree with differences of the points.
            EXPECT_NEAR(d.first[k], (ahead.point[k] - behind.point[k]) / (2 * h), 1e-5);
            EXPECT_NEAR(d.second[k], (ahead.first[k] - behind.first[k]) / (2 * h), 1e-4);
            third[k] = (ahead.second[k] - behind.second[k]) / (2 * h);
        }
        const HelixVector& a = d.first;
        const HelixVector& b = d.second;
        const double det = a[0] * (b[1] * third[2] - b[2] * third[1]) - a[1] * (b[0] * third[2] - b[2] * third[0]) +
                           a[2] * (b[0] * third[1] - b[1] * third[0]);
        return det > 0 ? 1 : -1;
    };
    for (const std::uint8_t axis : {1, 2, 3}) {
        for (const bool reversed : {false, true}) {
            for (const double taper : {0.0, 7.0}) {
                HelicalCurveParameters q = p;
                q.axis = axis;
                q.reversed = reversed;
                q.taper = taper;
                q.clockwise = true;
                EXPECT_EQ(torsionSign(q), 1) << int(axis) << reversed;
                q.clockwise = false;
                EXPECT_EQ(torsionSign(q), -1) << int(axis) << reversed;
                // Reversed advances the other way along the axis.
                const double along = helicalCurvePoint(q, 1.0)[axis - 1] - helicalCurvePoint(q, 0.0)[axis - 1];
                EXPECT_NEAR(along, reversed ? -2.0 : 2.0, 1e-12);
            }
        }
    }
}

TEST(HelicalCurveTest, LengthAgainstClosedForms) {
    for (const auto& [diameter, pitch, extent] :
         {std::tuple{10.0, 2.0, 9.0}, std::tuple{3.0, 7.5, 2.25}, std::tuple{40.0, 1.0, 300.0}}) {
        const HelicalCurveParameters p = resolvedHelix(springHelix(diameter, pitch, extent));
        const CurveMeasure measure = measureHelicalCurve(p);
        const double exact = p.revolutions * std::hypot(helixTestPi * diameter, pitch);
        EXPECT_NEAR(measure.length, exact, 1e-9 * exact);
        EXPECT_EQ(measure.start, geometry::Point3(diameter / 2, 0, 0));
        EXPECT_NEAR(measure.end.z(), extent, 1e-12);
    }
    // Tapered: the speed is sqrt((2 pi (r0 + k x))^2 + c^2), k = pitch tan(taper).
    HelicalCurveParameters tapered = springHelix(10, 2, 9);
    tapered.taper = 12;
    tapered.resolve(1e-5);
    const double k = 2 * std::tan(12 * helixTestPi / 180);
    const double c = std::sqrt(k * k + 4);
    const auto antiderivative = [&](double x) {
        const double u = 2 * helixTestPi * (5 + k * x);
        const double root = std::hypot(u, c);
        return (u * root / 2 + c * c / 2 * std::log(u + root)) / (2 * helixTestPi * k);
    };
    const double exact = antiderivative(4.5) - antiderivative(0.0);
    EXPECT_NEAR(measureHelicalCurve(tapered).length, exact, 1e-9 * exact);

    HelicalCurveParameters crafted = tapered;
    crafted.revolutions = 1e11;
    EXPECT_EQ(failureText([&] { (void)measureHelicalCurve(crafted); }),
              "helical_curve_value_invalid: a helix has at most 4096 revolutions");
    crafted.revolutions = std::nan("");
    EXPECT_EQ(failureText([&] { (void)measureHelicalCurve(crafted); }),
              "helical_curve_value_invalid: the revolutions must be greater than 0");
}

TEST(HelicalCurveTest, TheFormulasOfTheHelix) {
    HelicalCurveParameters p = resolvedHelix(springHelix(10, 2, 9));
    p.axis = 2;
    p.reversed = true;
    p.offset = 3;
    p.startAngle = 30;
    const SketchEquationCurve curve = helicalEquationCurve(p);
    EXPECT_EQ(curve.equations, (std::vector<std::string>{"-3 mm + -2 mm * t", "(5 mm + 0 mm * t) * cos(30 + 360 * t)",
                                                         "(5 mm + 0 mm * t) * sin(30 + 360 * t)"}));
    EXPECT_EQ(curve.axes, (std::vector<std::int8_t>{2, 3, 1}));
    EXPECT_EQ(curve.start, "0");
    EXPECT_EQ(curve.end, "4.5");
    EXPECT_FALSE(curve.polar);
    EXPECT_FALSE(curve.system);
}

TEST(HelicalCurveTest, BuildingRefreshingAndValidatingTheSketch) {
    const SketchEntityId id(3, 40);
    SketchFeature planar;
    EXPECT_EQ(failureText([&] { planar.buildHelicalCurve(springHelix(), id, LengthUnit::millimetres, 1e-5); }),
              "helical_curve_invalid: a Helical Curve is a 3D sketch on a coordinate system");

    struct Build {
        LengthUnit unit;
        double scale;
        std::uint8_t axis;
        bool reversed;
        bool clockwise;
    };
    for (const Build& b :
         {Build{LengthUnit::millimetres, 1.0, 3, false, true}, Build{LengthUnit::inches, 25.4, 3, false, true},
          Build{LengthUnit::metres, 1000.0, 1, true, false}}) {
        const LengthUnit unit = b.unit;
        const double scale = b.scale;
        SketchFeature sketch;
        sketch.sketchKind = SketchKind::spatial;
        HelicalCurveParameters p = springHelix(10, 2, 9);
        p.axis = b.axis;
        p.reversed = b.reversed;
        p.clockwise = b.clockwise;
        p.offset = -4;
        p.startAngle = 30;
        p.taper = 5;
        sketch.buildHelicalCurve(p, id, unit, 1e-5 / scale);
        ASSERT_TRUE(sketch.helicalCurve);
        EXPECT_EQ(sketch.helicalCurve->revolutions, 4.5);
        EXPECT_NO_THROW(sketch.validateHelicalCurve());
        const auto& spline = std::get<SketchSplineEntity>(sketch.entities.at(0));
        const std::vector<double>& heights = sketch.spatialPlacements.at(0).offsets;
        for (int k = 0; k <= 300; ++k) {
            const double u = k / 300.0;
            const HelixVector exact = helicalCurvePoint(*sketch.helicalCurve, 4.5 * u);
            const geometry::ParameterPoint2 p2 = sketchEntityPoint(sketch.entities[0], u);
            EXPECT_NEAR(p2.u * scale, exact[0], 1e-5) << u;
            EXPECT_NEAR(p2.v * scale, exact[1], 1e-5) << u;
            EXPECT_NEAR(*splineScalarAt(spline, heights, u) * scale, exact[2], 1e-5) << u;
        }
        const SketchFeature built = sketch;
        sketch.refreshHelicalCurve(unit, 1e-5 / scale);
        EXPECT_EQ(sketch, built);
    }

    SketchFeature helix;
    helix.sketchKind = SketchKind::spatial;
    EXPECT_EQ(failureText([&] { helix.refreshHelicalCurve(LengthUnit::millimetres, 1e-5); }),
              "helical_curve_invalid: the sketch holds no Helical Curve");
    helix.buildHelicalCurve(springHelix(), id, LengthUnit::millimetres, 1e-5);
    struct Case {
        const char* name;
        std::function<void(SketchFeature&)> breakIt;
        std::string expected;
    };
    const std::string nothingElse = "helical_curve_invalid: a Helical Curve holds its one curve and nothing else";
    const std::vector<Case> cases{
        {"dimension", [](SketchFeature& s) { s.dimensions.emplace_back(); }, nothingElse},
        {"second entity",
         [](SketchFeature& s) {
             s.entities.emplace_back(SketchPointEntity{SketchEntityId(3, 41), {0, 0}});
         },
         nothingElse},
        {"planar", [](SketchFeature& s) { s.sketchKind = SketchKind::planar; }, nothingElse},
        {"not driven", [](SketchFeature& s) { std::get<SketchSplineEntity>(s.entities[0]).drivenByEquations = false; },
         "helical_curve_invalid: a Helical Curve's curve is driven by its equations"},
        {"axis", [](SketchFeature& s) { s.helicalCurve->axis = 0; },
         "helical_curve_invalid: the axis is one of the system's three"},
        {"crafted turns", [](SketchFeature& s) { s.helicalCurve->revolutions = 1e11; },
         "helical_curve_invalid: a helix has at most 4096 revolutions"},
    };
    for (const Case& c : cases) {
        SketchFeature sketch = helix;
        c.breakIt(sketch);
        EXPECT_EQ(failureText([&] { sketch.validateHelicalCurve(); }), c.expected) << c.name;
    }
    SketchFeature notAHelix;
    notAHelix.dimensions.emplace_back();
    EXPECT_NO_THROW(notAHelix.validateHelicalCurve());
}

}  // namespace
}  // namespace morvi::document
