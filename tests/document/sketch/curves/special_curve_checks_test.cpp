// The special-curve checks as the invariant gate runs them: each kind of
// special sketch is checked, the first failure in their order wins, and the
// built-in service is the real check.

#include "document/sketch/curves/special_curve_checks.h"

#include <gtest/gtest.h>

#include "document/sketch/sketch_feature.h"
#include "document/state/state_services.h"
#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using testing::failureText;

SketchText checkedText() {
    SketchText text;
    text.text = "Hi";
    return text;
}

TEST(SpecialCurveChecksTest, EveryKindIsCheckedInOrder) {
    const auto check = [](const SketchFeature& sketch) {
        return failureText([&] { validateSketchSpecialCurves(sketch); });
    };
    SketchFeature plain;
    plain.entities.emplace_back(SketchLineEntity{SketchEntityId(2, 1), {0, 0}, {1, 0}});
    EXPECT_EQ(check(plain), "ok");

    std::uint64_t next = 10;
    SketchFeature text;
    text.setText(checkedText(), [&] { return SketchEntityId(2, next++); });
    EXPECT_EQ(check(text), "ok");
    text.dimensions.emplace_back();
    EXPECT_EQ(check(text), "sketch_text_invalid: a Text holds its outlines and nothing else");
    // A driven spline without its equations is found before the Text.
    SketchSplineEntity driven{SketchEntityId(2, 99), {{0, 0}, {1, 0}}, 1, {0, 0, 1, 1}};
    driven.drivenByEquations = true;
    text.entities.emplace_back(driven);
    EXPECT_EQ(check(text), "equation_curve_invalid: a driven curve has no equations");

    SketchFeature helix;
    helix.sketchKind = SketchKind::spatial;
    HelicalCurveParameters parameters;
    parameters.diameter = 6;
    parameters.pitch = 1.5;
    parameters.extent = 3;
    helix.buildHelicalCurve(parameters, SketchEntityId(2, 50), geometry::LengthUnit::millimetres, 1e-5);
    EXPECT_EQ(check(helix), "ok");
    helix.helicalCurve->revolutions = 1e11;
    EXPECT_EQ(check(helix), "helical_curve_invalid: a helix has at most 4096 revolutions");

    SketchFeature curve;
    curve.sketchKind = SketchKind::spatial;
    ReferenceCurveInputs inputs;
    inputs.points = {geometry::Point3(0, 0, 0), geometry::Point3(1, 2, 3), geometry::Point3(4, 0, 1)};
    curve.buildCurveThroughPoints(inputs, 1e-5, [&] { return SketchEntityId(2, next++); });
    EXPECT_EQ(check(curve), "ok");
    curve.entities.pop_back();
    EXPECT_EQ(check(curve), "reference_curve_invalid: a Curve holds its curve and nothing else");

    // The document's own services run the same check.
    const std::shared_ptr<const StateServices> services = stateServices();
    ASSERT_TRUE(services->validateSketchSpecialCurves);
    EXPECT_EQ(failureText([&] { services->validateSketchSpecialCurves(curve); }),
              "reference_curve_invalid: a Curve holds its curve and nothing else");
}

}  // namespace
}  // namespace morvi::document
