#include "document/profiles/chosen_curves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/profiles/sketch_chains.h"
#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_entity_rules.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::document {
namespace chosen_curves_test {

using testing::circleCurve;
using testing::curveId;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
using Ids = std::vector<SketchEntityId>;
constexpr double kTolerance = 1e-6;

SketchFeature sketchSevenTwo(std::vector<SketchEntity> entities) {
    SketchFeature sketch = planarSketch(std::move(entities));
    sketch.identifiers = EntityId(7, 2);
    return sketch;
}

TEST(CurveChainKey, SameSetSameKey) {
    const SketchFeature sketch = sketchSevenTwo({});
    const Ids picked{SketchEntityId(1, 5), SketchEntityId(1, 3)};
    EXPECT_EQ(curveChainKey(sketch, picked, false), "run-v1/7:2/1:3/1:5");
    EXPECT_EQ(curveChainKey(sketch, picked, true), "loop-v1/7:2/1:3/1:5");
    EXPECT_EQ(curveChainKey(sketch, {SketchEntityId(1, 3), SketchEntityId(1, 5), SketchEntityId(1, 3)}, false),
              "run-v1/7:2/1:3/1:5");
    // Namespaces first, both words unsigned.
    EXPECT_EQ(curveChainKey(sketch, {SketchEntityId(2, 0), SketchEntityId(1, UINT64_MAX)}, false),
              "run-v1/7:2/1:18446744073709551615/2:0");
}

TEST(CurveChainKey, RecogniseAndParse) {
    EXPECT_TRUE(isCurveChainKey("run-v1/"));
    EXPECT_FALSE(isCurveChainKey("run-v1"));
    EXPECT_FALSE(isCurveChainKey("loop-v1"));
    EXPECT_TRUE(isCurveChainKey("loop-v1/x"));
    EXPECT_FALSE(isCurveChainKey("chain-v1/7:2/1:3"));

    struct Case {
        const char* text;
        Ids parsed;
    };
    const std::vector<Case> cases{
        {"run-v1/7:2/1:3/1:5", {SketchEntityId(1, 3), SketchEntityId(1, 5)}},
        {"loop-v1/7:2/1:3", {SketchEntityId(1, 3)}},
        {"run-v1/", {}},
        {"run-v1/7:2", {}},
        {"run-v1/7:2/1:3/", {SketchEntityId(1, 3)}},
        {"run-v1/7:2//1:3", {}},
        {"run-v1/7:2/13", {}},
        {"run-v1/7:2/1:x", {}},
        {"run-v1/7:2/1:18446744073709551616", {}},
        {"run-v1/7:2/1:18446744073709551615", {SketchEntityId(1, UINT64_MAX)}},
        {"run-v1/abc/1:3", {SketchEntityId(1, 3)}},
        // Only plain digits: no sign, no blank, nothing after the number.
        {"run-v1/7:2/-1:3", {}},
        {"run-v1/7:2/1:-3", {}},
        {"run-v1/7:2/+1:3", {}},
        {"run-v1/7:2/ 1:3", {}},
        {"run-v1/7:2/1:3x", {}},
        {"run-v1/7:2/1:3:4", {}},
        {"loop-v1/7:2/:3", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCurveChainKey(c.text), c.parsed) << c.text;
}

TEST(CheckChosenCurves, RunsAreOneChainOfExactlyTheChosenCurves) {
    // An L of lines 1 and 2, a separate line 3, and lines 4 and 5 meeting
    // line 1's start so that 1, 4 and 5 branch there.
    const SketchFeature sketch =
        sketchSevenTwo({lineCurve(1, 0, 0, 2, 0), lineCurve(2, 2, 0, 2, 2), lineCurve(3, 5, 5, 6, 6),
                        lineCurve(4, 0, 0, -1, 1), lineCurve(5, 0, 0, -1, -1)});
    const ChosenCurvesCheck run =
        checkChosenCurves(sketch, curveChainKey(sketch, {curveId(2), curveId(1)}, false), kTolerance);
    EXPECT_EQ(run.problem, "");
    ASSERT_TRUE(run.sketch.has_value());
    EXPECT_EQ(run.reference, "chain-v1/7:2/5:1/5:2");
    for (const SketchEntity& entity : run.sketch->entities) {
        const SketchEntityId id = sketchEntityId(entity);
        EXPECT_EQ(isConstruction(entity), !(id == curveId(1) || id == curveId(2)));
    }

    EXPECT_EQ(checkChosenCurves(sketch, curveChainKey(sketch, {curveId(1), curveId(2), curveId(3)}, false), kTolerance)
                  .problem,
              "not connected");
    EXPECT_EQ(checkChosenCurves(sketch, curveChainKey(sketch, {curveId(1), curveId(4), curveId(5)}, false), kTolerance)
                  .problem,
              "branches");
}

TEST(CheckChosenCurves, LoopsBoundOneAreaWithoutHoles) {
    std::vector<SketchEntity> entities = polygonCurves(1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    entities.push_back(circleCurve(5, 2, 2, 1));
    entities.push_back(circleCurve(6, 10, 10, 1));
    entities.push_back(lineCurve(7, 20, 0, 21, 0));
    const SketchFeature sketch = sketchSevenTwo(entities);

    // The square alone: the circle inside becomes construction geometry, so
    // the square's region has no hole.
    const ChosenCurvesCheck square = checkChosenCurves(
        sketch, curveChainKey(sketch, {curveId(1), curveId(2), curveId(3), curveId(4)}, true), kTolerance);
    EXPECT_EQ(square.problem, "");
    ASSERT_TRUE(square.sketch.has_value());
    SketchProfileOptions options;
    options.topologyTolerance = kTolerance;
    const SketchProfileResult profile = sketchProfile(*square.sketch, options);
    ASSERT_EQ(profile.regions.size(), 1u);
    EXPECT_EQ(square.reference, profile.regions[0].reference);
    EXPECT_EQ(square.reference.rfind("profile-v1/7:2/", 0), 0u);

    struct Case {
        Ids curves;
        const char* problem;
    };
    const std::vector<Case> cases{
        // With the circle chosen too, no outer boundary is made of all five.
        {{curveId(1), curveId(2), curveId(3), curveId(4), curveId(5)}, "not one loop"},
        {{curveId(5), curveId(6)}, "not one loop"},
        {{curveId(7)}, "branches or crosses itself"},  // an open run is reported as open_chain
        {{curveId(1), curveId(2)}, "branches or crosses itself"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkChosenCurves(sketch, curveChainKey(sketch, c.curves, true), kTolerance).problem, c.problem);
}

TEST(CheckChosenCurves, KeysThatNameNothingHereOrMissingCurves) {
    std::vector<SketchEntity> entities = polygonCurves(1, {{0, 0}, {4, 0}, {4, 4}});
    entities.push_back(testing::constructionOf(lineCurve(8, 0, 0, 9, 9)));
    entities.push_back(SketchPointEntity{curveId(9), {1, 1}, false});
    const SketchFeature sketch = sketchSevenTwo(entities);
    struct Case {
        std::string key;
        const char* problem;
        bool missing;
    };
    const std::vector<Case> cases{
        {"run-v1/7:3/5:1", "names no curves of this sketch", false},
        {"run-v1/abc/5:1", "names no curves of this sketch", false},
        {"run-v1/7:2", "names no curves of this sketch", false},
        {"profile-v1/7:2/5:1", "names no curves of this sketch", false},
        {"run-v1/7:2/5:1/5:44", "a chosen curve is no longer in the sketch", true},
        {"loop-v1/7:2/5:1/5:8", "a chosen curve is no longer in the sketch", true},
        {"run-v1/7:2/5:9", "a chosen curve is no longer in the sketch", true},
    };
    for (const Case& c : cases) {
        const ChosenCurvesCheck check = checkChosenCurves(sketch, c.key, kTolerance);
        EXPECT_EQ(check.problem, c.problem) << c.key;
        EXPECT_EQ(check.curveMissing, c.missing) << c.key;
        EXPECT_FALSE(check.sketch.has_value());
        EXPECT_TRUE(check.reference.empty());
    }
    const ChosenCurvesCheck triangle = checkChosenCurves(sketch, "loop-v1/7:2/5:1/5:2/5:3", kTolerance);
    EXPECT_EQ(triangle.problem, "");
}

}  // namespace chosen_curves_test
}  // namespace morvi::document
