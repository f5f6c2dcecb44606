// Scaling a whole sketch about a centre: what scales, what keeps its value,
// which sketches may be scaled, and that f then 1/f gives back the sketch.

#include "document/sketch/operations/sketch_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "document/sketch/sketch_feature.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::ParameterPoint2;

SketchCoincidence onOriginAxis(SketchEndpointReference point, std::uint8_t axisKind, double parameter) {
    SketchCoincidence coincidence;
    coincidence.id = SketchConstraintId(2, 77);
    coincidence.subject = point;
    coincidence.target.kind = axisKind;
    coincidence.target.parameter = parameter;
    coincidence.junctionU = parameter;
    return coincidence;
}

struct ScaledFixture {
    SketchBuilder b;
    SketchEntityId circle = b.circle({1, 2}, 0.5);
    SketchEntityId arc = b.arc({-1, 1}, 2, 0.3, 1.1);
    SketchEntityId line = b.line({0, 0}, {3, 1});
    SketchEntityId point = b.point({5, 0});
    ScaledFixture() {
        b.sketch.entities.push_back(
            SketchEllipseEntity{SketchEntityId(1, 300), {2, -1}, {0.6, 0.8}, 3, 1, false, 0.1, 2.0});
        b.spline({{0, 0}, {1, 2}, {2, -1}, {3, 1}}, 3);
        b.dimension({whole(line)}, std::hypot(3.0, 1.0), "linear", {1, 1});
        b.dimension({whole(line), whole(arc)}, 30.0, "angle", {2, 2});
        b.pattern(false, {circle}, {SketchEntityId(1, 90)}, 1.5, -0.5, {0, 0}, 0);
        b.pattern(true, {point}, {SketchEntityId(1, 91)}, 0, 0, {1, 1}, 1.0);
        b.sketch.constraints.emplace_back(onOriginAxis({point, 1}, 10, 5.0));
        b.relate(SketchConstraintKind::coincident, {startOf(point), outsideLine({0, 0}, {0, 2})}, 0.75);
    }
};

TEST(SketchScaling, ScalesPositionsLengthsAndStoredParameters) {
    ScaledFixture f;
    SketchFeature sketch = f.b.sketch;
    scaleSketch(sketch, {0, 0}, 2.0);
    const auto& circle = std::get<SketchCircleEntity>(*sketch.findEntity(f.circle));
    EXPECT_EQ(circle.centre, ParameterPoint2(2, 4));
    EXPECT_EQ(circle.radius, 1.0);
    const auto& arc = std::get<SketchArcEntity>(*sketch.findEntity(f.arc));
    EXPECT_EQ(arc.radius, 4.0);
    EXPECT_EQ(arc.startAngle, 0.3);
    EXPECT_EQ(arc.sweep, 1.1);
    const auto& ellipse = std::get<SketchEllipseEntity>(*sketch.findEntity(SketchEntityId(1, 300)));
    EXPECT_EQ(ellipse.majorRadius, 6.0);
    EXPECT_EQ(ellipse.minorRadius, 2.0);
    EXPECT_EQ(ellipse.majorDirection, (geometry::ParameterVector2{0.6, 0.8}));
    EXPECT_DOUBLE_EQ(sketch.dimensions[0].value, 2 * std::hypot(3.0, 1.0));
    EXPECT_EQ(sketch.dimensions[1].value, 30.0);
    EXPECT_EQ(sketch.dimensions[1].labelX, 4.0);
    EXPECT_EQ(sketch.patterns[0].placement, (std::array<double, 4>{3, -1, 0, 0}));
    EXPECT_EQ(sketch.patterns[1].placement, (std::array<double, 4>{0, 0, 2, 2}));
    const auto& axisPoint = std::get<SketchCoincidence>(sketch.constraints[0]);
    EXPECT_EQ(axisPoint.target.parameter, 10.0);
    EXPECT_EQ(axisPoint.junctionU, 10.0);
    // The outside line stays; the point's stored place on it doubles.
    EXPECT_DOUBLE_EQ(std::get<SketchConstraint>(sketch.constraints[1]).parameter, 1.5);
    // Every point of every entity moved to twice its place.
    for (std::size_t i = 0; i < sketch.entities.size(); ++i) {
        const SketchParameterRange range = sketchEntityDomain(sketch.entities[i]);
        for (const double t : {range.start, range.end}) {
            const ParameterPoint2 before = sketchEntityPoint(f.b.sketch.entities[i], t);
            const ParameterPoint2 after = sketchEntityPoint(sketch.entities[i], t);
            EXPECT_NEAR(after.u, 2 * before.u, 1e-12);
            EXPECT_NEAR(after.v, 2 * before.v, 1e-12);
        }
    }
}

TEST(SketchScaling, ScalingByFThenOneOverFGivesBackTheSketch) {
    ScaledFixture f;
    SketchFeature sketch = f.b.sketch;
    const ParameterPoint2 centre{0.7, -1.3};
    scaleSketch(sketch, centre, 3.7);
    scaleSketch(sketch, centre, 1 / 3.7);
    ASSERT_EQ(sketch.entities.size(), f.b.sketch.entities.size());
    for (std::size_t i = 0; i < sketch.entities.size(); ++i) {
        const SketchParameterRange range = sketchEntityDomain(sketch.entities[i]);
        for (int k = 0; k <= 4; ++k) {
            const double t = range.start + (range.end - range.start) * k / 4.0;
            const ParameterPoint2 before = sketchEntityPoint(f.b.sketch.entities[i], t);
            const ParameterPoint2 after = sketchEntityPoint(sketch.entities[i], t);
            EXPECT_NEAR(after.u, before.u, 1e-12);
            EXPECT_NEAR(after.v, before.v, 1e-12);
        }
    }
    for (std::size_t i = 0; i < sketch.dimensions.size(); ++i)
        EXPECT_NEAR(sketch.dimensions[i].value, f.b.sketch.dimensions[i].value, 1e-12);
    for (std::size_t i = 0; i < sketch.patterns.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(sketch.patterns[i].placement[k], f.b.sketch.patterns[i].placement[k], 1e-12);
    EXPECT_NEAR(std::get<SketchCoincidence>(sketch.constraints[0]).target.parameter, 5.0, 1e-12);
    EXPECT_NEAR(std::get<SketchConstraint>(sketch.constraints[1]).parameter, 0.75, 1e-12);
}

TEST(SketchScaling, RefusesFactorsThatAreNotPositive) {
    ScaledFixture f;
    for (const double factor : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SketchFeature sketch = f.b.sketch;
        EXPECT_THROW(scaleSketch(sketch, {0, 0}, factor), std::invalid_argument) << factor;
        EXPECT_EQ(sketch, f.b.sketch);
    }
}

TEST(SketchScaling, OnlySketchesFreeOfOutsideTiesAndFormulasScale) {
    ScaledFixture f;
    EXPECT_FALSE(sketchScalable(f.b.sketch));  // the coincidence on an outside line
    f.b.sketch.constraints.pop_back();
    EXPECT_TRUE(sketchScalable(f.b.sketch));
    f.b.relate(SketchConstraintKind::horizontal, {whole(f.line)});
    f.b.dimension({whole(f.line), outsidePoint({0, 0})}, 1.0);
    f.b.sketch.dimensions.back().references[1].external->kind = 9;  // the origin
    EXPECT_TRUE(sketchScalable(f.b.sketch));

    SketchFeature fixed = f.b.sketch;
    SketchBuilder fixer;
    fixer.sketch = fixed;
    fixer.fix(startOf(f.line));
    EXPECT_FALSE(sketchScalable(fixer.sketch));

    SketchFeature edgeDimension = f.b.sketch;
    edgeDimension.dimensions.back().references[1].external->kind = 4;
    EXPECT_FALSE(sketchScalable(edgeDimension));

    SketchFeature snapped = f.b.sketch;
    std::get<SketchConstraint>(snapped.constraints.back()).snap = SketchSnapTarget{};
    EXPECT_FALSE(sketchScalable(snapped));

    SketchFeature outsideCoincidence = f.b.sketch;
    std::get<SketchCoincidence>(outsideCoincidence.constraints[0]).target.kind = 3;
    EXPECT_FALSE(sketchScalable(outsideCoincidence));

    SketchFeature spatial = f.b.sketch;
    spatial.sketchKind = SketchKind::spatial;
    EXPECT_FALSE(sketchScalable(spatial));

    // Its formulas would refit an equation curve to its old size.
    SketchFeature withEquations = f.b.sketch;
    withEquations.equationCurves.push_back(SketchEquationCurve{});
    EXPECT_FALSE(sketchScalable(withEquations));
}

}  // namespace
}  // namespace morvi::document
