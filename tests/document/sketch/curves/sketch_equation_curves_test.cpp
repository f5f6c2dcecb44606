// A sketch's equation-driven curves kept in step with their splines: stores,
// refits when (and only when) their inputs change, all or nothing, renames,
// pruning and the consistency check.

#include <gtest/gtest.h>

#include <stdexcept>

#include "document/parameters/document_variable.h"
#include "document/parameters/expression_names.h"
#include "document/records/world_frame.h"
#include "document/sketch/curves/equation_curve_fit.h"
#include "document/sketch/curves/equation_curve_placement.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using geometry::LengthUnit;
using testing::failureText;
using CurveVariables = std::vector<DocumentVariable>;

const SketchEntityId firstDriven(7, 1), secondDriven(7, 2);

SketchEquationCurve drivenCurveOf(std::vector<std::string> equations, std::string end = "1") {
    SketchEquationCurve curve;
    curve.equations = std::move(equations);
    curve.axes = {1, 2, 3};
    curve.axes.resize(curve.equations.size());
    curve.start = "0";
    curve.end = std::move(end);
    return curve;
}

void storeFitted(SketchFeature& sketch, const SketchEntityId& id, SketchEquationCurve curve,
                 const CurveVariables& variables, bool construction = false) {
    FittedEquationCurve fitted =
        fitEquationCurve(curve, sketch.isSpatial(), variables, LengthUnit::millimetres, 1e-5, nullptr);
    sketch.storeEquationCurve(id, std::move(curve), std::move(fitted), construction);
}

const SketchSplineEntity& drivenSplineOf(const SketchFeature& sketch, const SketchEntityId& id) {
    return std::get<SketchSplineEntity>(*sketch.findEntity(id));
}

bool refreshInMillimetres(SketchFeature& sketch, const CurveVariables& variables) {
    return sketch.refreshEquationCurves(variables, LengthUnit::millimetres, 1e-5, {});
}

TEST(SketchEquationCurvesTest, StoringAFitInPlanarAndSpatialSketches) {
    SketchFeature planar;
    planar.header.parameterSchema = 26;
    planar.entities.emplace_back(SketchLineEntity{SketchEntityId(7, 9), {0, 0}, {1, 0}});
    storeFitted(planar, firstDriven, drivenCurveOf({"t * 4 mm", "t * t * 1 mm"}), {}, true);
    EXPECT_EQ(planar.header.parameterSchema, 27);
    ASSERT_EQ(planar.entities.size(), 2U);
    EXPECT_TRUE(drivenSplineOf(planar, firstDriven).construction);
    EXPECT_TRUE(drivenSplineOf(planar, firstDriven).drivenByEquations);
    EXPECT_EQ(planar.findEquationCurve(firstDriven)->id, firstDriven);
    // A second store replaces the spline and the record in place.
    storeFitted(planar, firstDriven, drivenCurveOf({"t * 5 mm", "t * t * 1 mm"}), {}, false);
    ASSERT_EQ(planar.entities.size(), 2U);
    ASSERT_EQ(planar.equationCurves.size(), 1U);
    EXPECT_EQ(planar.equationCurves.front().equations.front(), "t * 5 mm");
    EXPECT_EQ(sketchEntityPoint(planar.entities[1], 1.0), geometry::ParameterPoint2(5, 1));
    EXPECT_NO_THROW(planar.validateEquationCurves());
    planar.header.parameterSchema = 26;
    EXPECT_EQ(failureText([&] { planar.validateEquationCurves(); }),
              "equation_curve_invalid: an equation driven curve needs sketch schema 27");

    SketchFeature spatial;
    spatial.sketchKind = SketchKind::spatial;
    spatial.header.parameterSchema = 30;
    storeFitted(spatial, secondDriven, drivenCurveOf({"t * 4 mm", "2 mm", "t * 3 mm"}), {});
    EXPECT_EQ(spatial.header.parameterSchema, 30);
    ASSERT_EQ(spatial.spatialPlacements.size(), 1U);
    const SpatialPlacement& placement = spatial.spatialPlacements.front();
    EXPECT_EQ(placement.entity, secondDriven);
    EXPECT_EQ(placement.frame, geometry::AxisPlacement3(geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                                        geometry::Direction3(1, 0, 0)));
    EXPECT_TRUE(placement.lineEnds.empty());
    EXPECT_NEAR(*splineScalarAt(drivenSplineOf(spatial, secondDriven), placement.offsets, 1.0), 3.0, 1e-12);
}

TEST(SketchEquationCurvesTest, RefitsOnlyWhatChangedAndAllOrNothing) {
    CurveVariables variables{{"wall", "5 mm", ""}, {"unused", "1 mm", ""}, {"depth", "1", ""}};
    SketchFeature sketch;
    storeFitted(sketch, firstDriven, drivenCurveOf({"t * wall", "t * 2 mm"}), variables, true);
    storeFitted(sketch, secondDriven, drivenCurveOf({"t * wall", "sqrt(depth + 1 - t) * 1 mm"}), variables);
    EXPECT_FALSE(refreshInMillimetres(sketch, variables));
    variables[1].expression = "2 mm";
    EXPECT_FALSE(refreshInMillimetres(sketch, variables));

    variables[0].expression = "6 mm";
    EXPECT_TRUE(refreshInMillimetres(sketch, variables));
    EXPECT_NEAR(sketchEntityPoint(*sketch.findEntity(firstDriven), 1.0).u, 6.0, 1e-12);
    EXPECT_NEAR(sketchEntityPoint(*sketch.findEntity(secondDriven), 1.0).u, 6.0, 1e-12);
    EXPECT_TRUE(drivenSplineOf(sketch, firstDriven).construction);

    // The second curve cannot be fitted any more: the first keeps its old
    // fit too.
    const SketchFeature before = sketch;
    variables[0].expression = "7 mm";
    variables[2].expression = "-0.5";
    EXPECT_EQ(failureText([&] { (void)refreshInMillimetres(sketch, variables); }),
              "equation_curve_undefined: at t = 1: Square root of a negative number");
    EXPECT_EQ(sketch, before);

    // A curve whose spline is gone cannot be refitted.
    variables[2].expression = "1";
    sketch.entities.erase(sketch.entities.begin());
    EXPECT_EQ(failureText([&] { (void)refreshInMillimetres(sketch, variables); }),
              "equation_curve_invalid: a curve's equations have no curve");
}

TEST(SketchEquationCurvesTest, ACurveOnACoordinateSystemFollowsIt) {
    const FeatureId system(1, 5);
    geometry::AxisPlacement3 systemFrame(geometry::Point3(1, 2, 0), geometry::Direction3(0, 0, 1),
                                         geometry::Direction3(1, 0, 0));
    const CoordinateFrameLookup frames = [&](const FeatureId& id) {
        if (id != system) throw std::invalid_argument("not a coordinate system");
        return systemFrame;
    };
    SketchFeature sketch;
    sketch.frame = worldFrame();
    SketchEquationCurve curve = drivenCurveOf({"t * 10 mm", "t * 5 mm"});
    curve.system = system;
    const std::optional<EquationCurvePlacement> placement = equationCurvePlacement(sketch, curve, frames);
    ASSERT_TRUE(placement);
    FittedEquationCurve fitted = fitEquationCurve(curve, false, {}, LengthUnit::millimetres, 1e-5, &*placement);
    sketch.storeEquationCurve(firstDriven, std::move(curve), std::move(fitted), false);
    const auto endOfCurve = [&] { return sketchEntityPoint(*sketch.findEntity(firstDriven), 1.0); };
    EXPECT_EQ(endOfCurve(), geometry::ParameterPoint2(11, 7));
    EXPECT_FALSE(sketch.refreshEquationCurves({}, LengthUnit::millimetres, 1e-5, frames));

    // The system moves and turns a quarter about the sketch normal: its
    // axis 1 now runs along the sketch's v, its axis 2 along -u.
    systemFrame = geometry::AxisPlacement3(geometry::Point3(3, -1, 4), geometry::Direction3(0, 0, 1),
                                           geometry::Direction3(0, 1, 0));
    EXPECT_TRUE(sketch.refreshEquationCurves({}, LengthUnit::millimetres, 1e-5, frames));
    EXPECT_NEAR(endOfCurve().u, 3 - 5, 1e-12);
    EXPECT_NEAR(endOfCurve().v, -1 + 10, 1e-12);
    EXPECT_FALSE(sketch.refreshEquationCurves({}, LengthUnit::millimetres, 1e-5, frames));

    // A system that is gone fails the refresh and keeps the sketch.
    sketch.equationCurves.front().system = FeatureId(1, 6);
    const SketchFeature orphaned = sketch;
    EXPECT_EQ(failureText([&] { (void)sketch.refreshEquationCurves({}, LengthUnit::millimetres, 1e-5, frames); }),
              "equation_curve_system: the curve's coordinate system is not available");
    EXPECT_EQ(sketch, orphaned);
}

TEST(SketchEquationCurvesTest, RenamingKeepsTheFitCurrent) {
    CurveVariables variables{{"Wall", "5 mm", ""}, {"r", "WALL * t", ""}};
    SketchFeature sketch;
    storeFitted(sketch, firstDriven, drivenCurveOf({"t * wall + r", "t * 2 mm"}, "wall / 1 mm"), variables);
    // What the parameter module does to the list, then to the sketches.
    variables = {{"Thick", "5 mm", ""}, {"r", replaceIdentifierInExpression("WALL * t", "Wall", "Thick"), ""}};
    sketch.renameParameterInEquationCurves("Wall", "Thick");
    const SketchEquationCurve& curve = sketch.equationCurves.front();
    EXPECT_EQ(curve.equations.front(), "t * Thick + r");
    EXPECT_EQ(curve.end, "Thick / 1 mm");
    EXPECT_EQ(curve.inputKeys, (std::vector<std::string>{"@start=0", "@end=5", "r:Thick * t", "thick=5"}));
    EXPECT_FALSE(refreshInMillimetres(sketch, variables));

    // A name that is no parameter name renames the texts and leaves the keys.
    const std::vector<std::string> keys = curve.inputKeys;
    sketch.renameParameterInEquationCurves("thick", "9 lives");
    EXPECT_EQ(curve.equations.front(), "t * 9 lives + r");
    EXPECT_EQ(curve.inputKeys, keys);
}

TEST(SketchEquationCurvesTest, NamesUsedPruningAndLookup) {
    SketchEquationCurve curve = drivenCurveOf({"t * 1 mm", "2 mm"}, "Turns");
    EXPECT_TRUE(curve.usesName("turns"));
    EXPECT_TRUE(curve.usesName("TURNS"));
    EXPECT_FALSE(curve.usesName("turn"));
    EXPECT_FALSE(curve.usesName("t"));

    SketchFeature sketch;
    storeFitted(sketch, firstDriven, drivenCurveOf({"t * 4 mm", "2 mm"}), {});
    storeFitted(sketch, secondDriven, drivenCurveOf({"t * 5 mm", "2 mm"}), {});
    EXPECT_EQ(sketch.findEquationCurve(secondDriven), &sketch.equationCurves[1]);
    EXPECT_EQ(sketch.findEquationCurve(SketchEntityId(7, 3)), nullptr);
    sketch.entities.erase(sketch.entities.begin());
    EXPECT_EQ(failureText([&] { sketch.validateEquationCurves(); }),
              "equation_curve_invalid: a curve's equations have no curve");
    EXPECT_EQ(sketch.pruneEquationCurves(), 1U);
    EXPECT_EQ(sketch.pruneEquationCurves(), 0U);
    EXPECT_EQ(sketch.equationCurves.front().id, secondDriven);
    EXPECT_NO_THROW(sketch.validateEquationCurves());
}

TEST(SketchEquationCurvesTest, ValidationFindsEveryInconsistency) {
    SketchFeature valid;
    storeFitted(valid, firstDriven, drivenCurveOf({"t * 4 mm", "2 mm"}), {});
    struct Case {
        const char* name;
        std::function<void(SketchFeature&)> breakIt;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"record lost", [](SketchFeature& s) { s.equationCurves.clear(); },
         "equation_curve_invalid: a driven curve has no equations"},
        {"flag lost", [](SketchFeature& s) { std::get<SketchSplineEntity>(s.entities[0]).drivenByEquations = false; },
         "equation_curve_invalid: a curve's equations have no curve"},
        {"axes",
         [](SketchFeature& s) {
             s.equationCurves[0].axes = {2, 2};
         },
         "equation_curve_axes: each equation needs an axis of its own"},
        {"3-D counts", [](SketchFeature& s) { s.sketchKind = SketchKind::spatial; },
         "equation_curve_invalid: the curve needs 3 equations, each with its axis"},
        {"half a system", [](SketchFeature& s) { s.equationCurves[0].system = FeatureId(0, 4); },
         "equation_curve_system: the curve's coordinate system is not valid"},
        {"system in a helix",
         [](SketchFeature& s) {
             s.equationCurves[0].system = FeatureId(1, 4);
             s.helicalCurve.emplace();
         },
         "equation_curve_system: the curve's coordinate system is not valid"},
    };
    for (const Case& c : cases) {
        SketchFeature sketch = valid;
        c.breakIt(sketch);
        EXPECT_EQ(failureText([&] { sketch.validateEquationCurves(); }), c.expected) << c.name;
    }
    valid.equationCurves[0].system = FeatureId(1, 4);
    EXPECT_NO_THROW(valid.validateEquationCurves());
}

}  // namespace
}  // namespace morvi::document
