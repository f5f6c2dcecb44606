#include "document/profiles/surface_chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::document {
namespace surface_chain_test {

using testing::circleCurve;
using testing::curveId;
using testing::lineCurve;
using testing::planarSketch;
constexpr double kTolerance = 1e-5;
constexpr const char* kMissing = "surface_chain_invalid: the profile chain is missing, branched or crosses itself";

std::string refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no refusal";
}

// An open polyline 1-2-3, a closed triangle 4-5-6, a circle 7 and a
// closed spline 8, apart from each other.
SketchFeature mixedSketch() {
    return planarSketch({
        lineCurve(1, 0, 0, 1, 0),
        lineCurve(2, 1, 0, 1, 1),
        lineCurve(3, 1, 1, 2, 1),
        lineCurve(4, 10, 0, 14, 0),
        lineCurve(5, 14, 0, 12, 3),
        lineCurve(6, 12, 3, 10, 0),
        circleCurve(7, 30, 0, 2),
        testing::splineCurve(8, {{40, 0}, {44, -1}, {45, 3}, {41, 4}, {40, 0}}),
    });
}

TEST(SurfaceChain, EveryChainKeyFindsItsChainAgain) {
    const SketchFeature sketch = mixedSketch();
    const SketchChainResult chains = classifySketchChains(sketch, kTolerance);
    ASSERT_EQ(chains.chains.size(), 4u);
    for (const SketchChain& chain : chains.chains) {
        EXPECT_EQ(sketchSurfaceChain(sketch, chain.reference, kTolerance), chain);
        std::vector<SketchEntityId> ids;
        for (const SketchChainMember& member : chain.members) ids.push_back(member.entity);
        EXPECT_EQ(sketchChainKey(sketch, ids), chain.reference);
    }
}

TEST(SurfaceChain, AStoredKeyFollowsItsCurvesThroughEdits) {
    const SketchFeature sketch = mixedSketch();
    const std::string key = sketchChainKey(sketch, {curveId(1), curveId(2), curveId(3)});

    SketchFeature grown = sketch;
    grown.entities.push_back(lineCurve(9, 2, 1, 3, 2));
    const SketchChain longer = sketchSurfaceChain(grown, key, kTolerance);
    EXPECT_EQ(longer.members.size(), 4u);
    EXPECT_EQ(longer.reference, "chain-v1/9:1/5:1/5:2/5:3/5:9");

    SketchFeature shrunk = sketch;
    shrunk.entities.erase(shrunk.entities.begin() + 1);
    EXPECT_EQ(refusalOf([&] { (void)sketchSurfaceChain(shrunk, key, kTolerance); }), kMissing);

    SketchFeature branched = sketch;
    branched.entities.push_back(lineCurve(9, 1, 0, 1, -3));
    EXPECT_EQ(refusalOf([&] { (void)sketchSurfaceChain(branched, key, kTolerance); }), kMissing);

    SketchFeature other = sketch;
    other.identifiers = EntityId(9, 2);
    EXPECT_EQ(refusalOf([&] { (void)sketchSurfaceChain(other, key, kTolerance); }), kMissing);
    // Empty member texts and unknown curves name nothing.
    EXPECT_EQ(refusalOf([&] { (void)sketchSurfaceChain(sketch, "chain-v1/9:1/5:1/", kTolerance); }), kMissing);
    EXPECT_EQ(refusalOf([&] { (void)sketchSurfaceChain(sketch, "chain-v1/9:1//5:1", kTolerance); }), kMissing);
    EXPECT_EQ(refusalOf([&] { (void)sketchSurfaceChain(sketch, "chain-v1/9:1/5:77", kTolerance); }), kMissing);
    // A subset that only one chain holds still finds it; one spread over
    // two chains does not.
    EXPECT_EQ(sketchSurfaceChain(sketch, "chain-v1/9:1/5:2", kTolerance).members.size(), 3u);
    EXPECT_EQ(refusalOf([&] { (void)sketchSurfaceChain(sketch, "chain-v1/9:1/5:2/5:7", kTolerance); }), kMissing);
}

TEST(SurfaceChain, ResolvingGivesExactJointsAndSources) {
    const SketchFeature sketch = mixedSketch();
    const auto resolve = [&](std::initializer_list<std::uint64_t> ids) {
        std::vector<SketchEntityId> entities;
        for (std::uint64_t id : ids) entities.push_back(curveId(id));
        return resolveSurfaceChain(sketch, sketchSurfaceChain(sketch, sketchChainKey(sketch, entities), kTolerance),
                                   kTolerance);
    };
    const ProfileSplineLoop circle = resolve({7});
    EXPECT_EQ(circle.curves.size(), 4u);
    EXPECT_EQ(circle.curveSource, (std::vector<std::uint64_t>{0, 0, 0, 0}));
    EXPECT_FALSE(circle.open);

    const ProfileSplineLoop spline = resolve({8});
    EXPECT_EQ(spline.curves.size(), 2u);
    EXPECT_EQ(spline.curveSource, (std::vector<std::uint64_t>{0, 0}));

    const ProfileSplineLoop triangle = resolve({4, 5, 6});
    ASSERT_EQ(triangle.curves.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(triangle.curves[i].controlPoints.back(), triangle.curves[(i + 1) % 3].controlPoints.front());
    EXPECT_FALSE(triangle.hole);
    EXPECT_FALSE(triangle.windingMatchesRole);

    const ProfileSplineLoop open = resolveSurfaceChain(sketch, {"", {{curveId(2), 0, 1, false}}, false}, kTolerance);
    ASSERT_EQ(open.curves.size(), 1u);
    EXPECT_TRUE(open.open);
    EXPECT_EQ(open.curves[0].degree, 1u);
    EXPECT_EQ(open.sources, (std::vector<ProfileCurveSource>{{curveId(2), 1}}));
    const ProfileSplineLoop back = resolveSurfaceChain(sketch, {"", {{curveId(2), 0, 1, true}}, false}, kTolerance);
    EXPECT_EQ(back.sources, (std::vector<ProfileCurveSource>{{curveId(2), 2}}));
    EXPECT_EQ(back.curves[0].controlPoints, (std::vector<geometry::Point3>{{1, 1, 0}, {1, 0, 0}}));
}

TEST(SurfaceChain, ResolvingRefusesWhatItCannotJoin) {
    const SketchFeature sketch = mixedSketch();
    EXPECT_EQ(refusalOf([&] {
                  (void)resolveSurfaceChain(sketch, {"", {{curveId(99), 0, 1, false}}, false}, kTolerance);
              }),
              "surface_chain_invalid: a chain curve is missing");
    EXPECT_EQ(refusalOf([&] {
                  (void)resolveSurfaceChain(planarSketch({}), {"", {}, true}, kTolerance);
              }),
              "surface_chain_invalid: the chain is empty");
    // Lines 1 and 3 do not meet: joining them would move line 1's end.
    EXPECT_EQ(refusalOf([&] {
                  (void)resolveSurfaceChain(sketch, {"", {{curveId(1), 0, 1, false}, {curveId(3), 0, 1, false}}, false},
                                            kTolerance);
              }),
              "surface_chain_invalid: chain curve ends lie too far apart to join");
}

}  // namespace surface_chain_test
}  // namespace morvi::document
