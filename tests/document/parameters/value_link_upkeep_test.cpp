#include "document/parameters/value_link_upkeep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "document/state/document_state.h"
#include "tests/document/fakes/fake_sketch_services.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using testing::documentNamespace;
using testing::failureText;
using Ids = std::vector<FeatureId>;

constexpr std::uint64_t kDimension = 900;

// Sketch1 with a driving length dimension of 20 and Extrude1 of depth 10,
// linked to the parameter wall = 5 mm as 4 * wall and 2 * wall.
class ValueLinkUpkeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        sketch = b.addSketch();
        b.sketch(sketch).header.name = "Sketch1";
        SketchDimension dimension;
        dimension.id = EntityId(documentNamespace, kDimension);
        dimension.kind = "distance";
        dimension.value = 20;
        b.sketch(sketch).dimensions.push_back(dimension);
        extrude = b.addExtrude(sketch, 10.0);
        b.feature(extrude).header().name = "Extrude1";
        state().variables = {{"wall", "5 mm", ""}};
        state().valueLinks[sketch] = {{50, kDimension, "4 * wall"}};
        state().valueLinks[extrude] = {{1, 0, "2 * wall"}};
    }

    DocumentState& state() { return b.state; }
    double depth() { return b.extrusion(extrude).parameters.depth; }
    double dimension() { return b.sketch(sketch).dimensions.front().value; }

    testing::ScopedFakeServices services;
    testing::ScopedFakeSketchServices solver;
    testing::StateBuilder b;
    FeatureId sketch, extrude;
};

TEST_F(ValueLinkUpkeepTest, AParameterChangeRewritesEveryLinkedValue) {
    state().variables[0].expression = "6 mm";
    EXPECT_EQ(applyValueLinks(state()), (Ids{sketch, extrude}));
    EXPECT_EQ(depth(), 12.0);
    EXPECT_EQ(dimension(), 24.0);
    EXPECT_EQ(solver.setup.solves, 1);
    // Nothing changed: nothing is written or solved again.
    EXPECT_TRUE(applyValueLinks(state()).empty());
    EXPECT_EQ(solver.setup.solves, 1);
}

TEST_F(ValueLinkUpkeepTest, RefusalsNameTheFeatureAndTheValue) {
    state().variables[0].expression = "-1 mm";
    EXPECT_EQ(failureText([&] { (void)applyValueLinks(state()); }),
              "value_link_failed: Sketch1 dimension: a value greater than 0 is needed");
    state().valueLinks.erase(sketch);
    EXPECT_EQ(failureText([&] { (void)applyValueLinks(state()); }),
              "value_link_failed: Extrude1 depth: a length greater than 0 is needed");

    state().variables = {{"wall", "t * 2 mm", ""}};
    EXPECT_EQ(failureText([&] { (void)applyValueLinks(state()); }),
              "value_link_failed: Extrude1 depth: parameter_needs_curve_variable: wall is a function of t and can "
              "be used only in a curve's equations");

    state().variables = {{"wall", "600 mm", ""}};
    state().valueLinks[sketch] = {{50, kDimension, "4 * wall"}};
    solver.setup.solverSucceeds = false;
    solver.setup.reason = "dimension 2400 cannot be met";
    EXPECT_EQ(failureText([&] { (void)applyValueLinks(state()); }),
              "sketch_unsolvable: Sketch1 cannot be solved with its new dimensions (dimension 2400 cannot be met)");
    solver.setup.solverSucceeds = true;

    state().properties.lengthStorageUnit = 4;
    state().variables = {{"wall", "5 mm", ""}};
    EXPECT_EQ(failureText([&] { (void)applyValueLinks(state()); }), "Unknown length unit");
}

TEST_F(ValueLinkUpkeepTest, ALinkedTaperCannotReachZero) {
    ExtrusionParameters& p = b.extrusion(extrude).parameters;
    p.taper = 5;
    b.extrusion(extrude).header.parameterSchema = 5;
    state().variables = {{"wall", "5 mm", ""}, {"draft", "5 deg", ""}};
    state().valueLinks[extrude] = {{3, 0, "draft"}};
    state().variables[1].expression = "2 deg";
    ASSERT_EQ(applyValueLinks(state()), Ids{extrude});
    EXPECT_EQ(p.taper, 2.0);
    state().variables[1].expression = "0 deg";
    EXPECT_EQ(failureText([&] { (void)applyValueLinks(state()); }),
              "value_link_failed: Extrude1 taper: a taper cannot change between zero and non-zero through a value; "
              "edit the feature");
    EXPECT_EQ(p.taper, 2.0);
}

TEST_F(ValueLinkUpkeepTest, ALinkedPitchRebuildsTheHelix) {
    const FeatureId helix = b.addSketch();
    SketchFeature& helixSketch = b.sketch(helix);
    helixSketch.header.name = "Helix1";
    helixSketch.sketchKind = SketchKind::spatial;
    helixSketch.entities.clear();
    HelicalCurveParameters definition;
    definition.diameter = 20;
    definition.pitch = 5;
    definition.extent = 50;
    const SketchEntityId curve(documentNamespace, 500);
    helixSketch.buildHelicalCurve(definition, curve, geometry::LengthUnit::millimetres, 1e-5);
    state().variables.push_back({"pitch", "5 mm", ""});
    state().valueLinks[helix] = {{61, 0, "pitch"}};

    state().variables[1].expression = "8 mm";
    const Ids changed = applyValueLinks(state());
    EXPECT_NE(std::find(changed.begin(), changed.end(), helix), changed.end());
    EXPECT_EQ(helixSketch.helicalCurve->pitch, 8.0);
    EXPECT_EQ(helixSketch.helicalCurve->revolutions, 6.25);
    // Half a turn in (u = 0.5 / 6.25) the new helix stands opposite its
    // start, 4 mm up.
    const SketchEntity& spline = helixSketch.entities.front();
    const geometry::ParameterPoint2 halfTurn = sketchEntityPoint(spline, 0.08);
    EXPECT_NEAR(halfTurn.u, -10.0, 1e-5);
    EXPECT_NEAR(halfTurn.v, 0.0, 1e-5);
    EXPECT_NEAR(
        *splineScalarAt(std::get<SketchSplineEntity>(spline), helixSketch.spatialPlacements.front().offsets, 0.08), 4.0,
        1e-5);

    // An unchanged pitch rebuilds nothing.
    const SketchFeature rebuilt = helixSketch;
    EXPECT_TRUE(applyValueLinks(state()).empty());
    EXPECT_EQ(helixSketch, rebuilt);
    state().variables[1].expression = "3 mm";
    state().valueLinks[helix] = {{61, 0, "pitch - 3 mm"}};
    EXPECT_EQ(failureText([&] { (void)applyValueLinks(state()); }),
              "value_link_failed: Helix1: helical_curve_value_invalid: the pitch must be greater than 0");
}

TEST_F(ValueLinkUpkeepTest, EquationCurvesAreRefittedWhenTheirInputsChange) {
    SketchEquationCurve curve;
    curve.id = SketchEntityId(documentNamespace, 777);
    curve.equations = {"t * wall", "r"};
    curve.axes = {1, 2};
    curve.start = "0";
    curve.end = "1";
    b.sketch(sketch).equationCurves.push_back(curve);
    SketchSplineEntity spline;
    spline.id = curve.id;
    spline.drivenByEquations = true;
    b.sketch(sketch).entities.emplace_back(spline);
    state().valueLinks.clear();
    state().variables = {{"wall", "5 mm", ""}, {"r", "2 mm / (t - w)", ""}, {"w", "3", ""}};
    EXPECT_EQ(applyValueLinks(state()), Ids{sketch});
    EXPECT_EQ(solver.setup.solves, 1);
    EXPECT_TRUE(applyValueLinks(state()).empty());

    state().variables[2].expression = "0.5";  // r divides by zero at the middle of t
    EXPECT_THAT(failureText([&] { (void)applyValueLinks(state()); }),
                ::testing::StartsWith("equation_curve_failed: Sketch1: equation_curve_undefined: at t = 0.5: r: "));
    state().variables[2].expression = "4";
    b.sketch(sketch).equationCurves.front().system = extrude;
    EXPECT_EQ(failureText([&] { (void)applyValueLinks(state()); }),
              "equation_curve_failed: Sketch1: equation_curve_system: the curve's coordinate system is not available");
    b.sketch(sketch).equationCurves.front().system = state().features.front().id();
    EXPECT_EQ(applyValueLinks(state()), Ids{sketch});
}

TEST_F(ValueLinkUpkeepTest, PruningDropsLinksThatNoLongerApply) {
    const FeatureId pattern = b.addBodyOperation(FeatureKind::patternBodies, {b.bodyOf(extrude)});
    auto& parameters = b.feature(pattern).as<BodyInstanceFeature>()->parameters;
    parameters.count = 3;
    parameters.spacing = 10;
    state().variables = {{"wall", "5 mm", ""}, {"n", "3", ""}};
    state().valueLinks[pattern] = {{30, 0, "n"}, {31, 0, "2 * wall"}};
    state().valueLinks[FeatureId(documentNamespace, 9999)] = {{1, 0, "wall"}};
    parameters.patternType = 1;
    state().pruneValueLinks();
    EXPECT_EQ(state().valueLinksOf(pattern), (std::vector<ValueLink>{{30, 0, "n"}}));
    EXPECT_FALSE(state().valueLinks.contains(FeatureId(documentNamespace, 9999)));
    b.feature(pattern).header().kind = FeatureKind::mirrorBodies;
    state().pruneValueLinks();
    EXPECT_FALSE(state().valueLinks.contains(pattern));
}

TEST_F(ValueLinkUpkeepTest, StaleLinksOfOneFeature) {
    state().valueLinks[extrude] = {{1, 0, "2 * wall"}, {2, 0, "wall"}, {3, 0, "wall"}, {4, 0, "missing"}};
    b.extrusion(extrude).parameters.oppositeDepth = 5.000000001;
    // A cycle: nothing can be judged, so nothing is dropped.
    state().variables = {{"wall", "wall", ""}};
    state().pruneStaleValueLinks(extrude);
    EXPECT_EQ(state().valueLinksOf(extrude).size(), 4U);
    state().variables = {{"wall", "5 mm", ""}};
    state().pruneStaleValueLinks(extrude);
    EXPECT_EQ(state().valueLinksOf(extrude), (std::vector<ValueLink>{{1, 0, "2 * wall"}, {2, 0, "wall"}}));
    b.extrusion(extrude).parameters.depth = 11;
    b.extrusion(extrude).parameters.oppositeDepth = 6;
    state().pruneStaleValueLinks(extrude);
    EXPECT_FALSE(state().valueLinks.contains(extrude));
    state().pruneStaleValueLinks(extrude);  // no entry: nothing happens
}

TEST_F(ValueLinkUpkeepTest, EditedDimensionLinks) {
    SketchDimension edited = b.sketch(sketch).dimensions.front();
    edited.value = 36;
    EXPECT_EQ(failureText([&] { setDimensionValueLink(state(), sketch, edited, "4 * wall", {}); }),
              "value_link_mismatch: the dimension differs from its expression");
    setDimensionValueLink(state(), sketch, edited, "3 * depth", {{"depth", "12 mm", ""}});
    EXPECT_EQ(state().valueLinksOf(sketch), (std::vector<ValueLink>{{50, kDimension, "3 * depth"}}));
    ASSERT_EQ(state().variables.size(), 2U);
    EXPECT_EQ(state().variables[1].name, "depth");
    EXPECT_EQ(failureText([&] {
                  setDimensionValueLink(state(), sketch, edited, "3 * depth", {{"depth", "1", ""}});
              }),
              "parameter_exists: depth already exists");
    EXPECT_EQ(failureText([&] { setDimensionValueLink(state(), sketch, edited, "36 mm", {}); }),
              "a linked value must name a parameter");
    setDimensionValueLink(state(), sketch, edited, "", {});
    EXPECT_FALSE(state().valueLinks.contains(sketch));
}

TEST_F(ValueLinkUpkeepTest, PreviewLinksMustAgreeWithTheCommand) {
    const std::vector<DocumentVariable> variables{{"wall", "5 mm", ""}};
    double commandDepth = 10.0;
    const PreviewSlotValue current = [&](const ValueLink& link) -> std::optional<double> {
        if (link.slot == 1) return commandDepth;
        if (link.slot == 3) return 0.0;
        return std::nullopt;
    };
    const auto check = [&](std::vector<ValueLink> links, std::vector<DocumentVariable> created = {}) {
        return failureText([&] { checkPreviewValueLinks(variables, {links, created}, current); });
    };
    EXPECT_EQ(check({{1, 0, "2 * wall"}}), "ok");
    EXPECT_EQ(check({{1, 0, "2 * wall"}, {1, 0, "2 * wall"}}), "value_link_invalid: a value is linked twice");
    EXPECT_EQ(check({{2, 0, "wall"}}), "value_link_invalid: the feature has no such value");
    EXPECT_EQ(check({{50, 0, "wall"}}), "value_link_invalid: the feature has no such value");
    EXPECT_EQ(check({{7, 0, "wall"}}), "value_link_invalid: the feature has no such value");
    EXPECT_EQ(check({{1, 0, "depth"}}, {{"depth", "10.000000001 mm", ""}}), "ok");
    EXPECT_EQ(check({{1, 0, "depth"}}, {{"depth", "10.0000001 mm", ""}}),
              "value_link_mismatch: Depth differs from its expression");
    EXPECT_EQ(check({{1, 0, "10 mm"}}), "value_link_invalid: Depth: a linked value must name a parameter");
    EXPECT_EQ(check({{3, 0, "wall"}}), "value_link_invalid: Taper: An angle is needed here, not a length");
}

}  // namespace
}  // namespace morvi::document
