#include "display/display_triangle_bvh.h"
#include "tests/display/bvh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace morvi::display {
namespace {

using test::bvhCube;
using test::expectValidBvh;

// Per-body boxes laid out one body after the other, as the scene packs them.
struct BodyScene {
    std::vector<DisplayTriangleBvh> trees;
    std::vector<DisplayBvhGroup> groups;
    std::vector<DisplayBvhBox> boxes;
};

BodyScene makeBodyScene(const std::vector<std::size_t>& sizes) {
    BodyScene scene;
    scene.trees.reserve(sizes.size());
    unsigned seed = 1;
    for (const std::size_t size : sizes) {
        auto body = test::clusteredBvhBoxes(size, seed++);
        const double shift = 200.0 * scene.trees.size();
        for (DisplayBvhBox& box : body) {
            box.minimum[0] += shift;
            box.maximum[0] += shift;
        }
        scene.groups.push_back({nullptr, static_cast<std::uint32_t>(scene.boxes.size())});
        scene.trees.push_back(DisplayTriangleBvh::build(body, {}));
        scene.boxes.insert(scene.boxes.end(), body.begin(), body.end());
    }
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        scene.groups[i].tree = &scene.trees[i];
    }
    return scene;
}

TEST(DisplayBvhRefit, ComposedTreeHasFreshBoxesAndAllInvariants) {
    BodyScene scene = makeBodyScene({40, 1, 300, 7, 2000, 3});
    // Bodies moved since their trees were built: every box must come from
    // the current triangle boxes, not from the per-body trees.
    for (DisplayBvhBox& box : scene.boxes) {
        box.minimum[2] += 5;
        box.maximum[2] += 5.5;
    }
    const std::optional<DisplayTriangleBvh> composed = DisplayTriangleBvh::refit(scene.groups, scene.boxes);
    ASSERT_TRUE(composed.has_value());
    expectValidBvh(*composed, scene.boxes);
    EXPECT_LE(composed->nodes.size(), 2 * scene.boxes.size() - 1);
}

TEST(DisplayBvhRefit, OneGroupIsThatGroupsTree) {
    const auto boxes = test::clusteredBvhBoxes(500, 3);
    const DisplayTriangleBvh body = DisplayTriangleBvh::build(boxes, {});
    const DisplayBvhGroup group{&body, 0};
    const auto composed = DisplayTriangleBvh::refit({&group, 1}, boxes);
    ASSERT_TRUE(composed.has_value());
    test::expectSameBvh(*composed, body);
}

TEST(DisplayBvhRefit, GroupsThatDoNotCoverTheBoxesGiveNothing) {
    const DisplayTriangleBvh empty;
    const DisplayBvhGroup unusable[] = {{nullptr, 99}, {&empty, 1000}};
    EXPECT_TRUE(DisplayTriangleBvh::refit(unusable, {}).has_value()) << "no groups, no boxes: the empty tree";
    EXPECT_TRUE(DisplayTriangleBvh::refit(unusable, {}).value().nodes.empty());
    const std::vector<DisplayBvhBox> boxes = {bvhCube(0, 0, 0, 1), bvhCube(3, 0, 0, 1)};
    EXPECT_FALSE(DisplayTriangleBvh::refit(unusable, boxes).has_value());

    const std::vector<DisplayBvhBox> one(boxes.begin(), boxes.begin() + 1);
    const DisplayTriangleBvh single = DisplayTriangleBvh::build(one, {});
    const DisplayBvhGroup partial{&single, 1};
    EXPECT_FALSE(DisplayTriangleBvh::refit({&partial, 1}, boxes).has_value()) << "box 0 is left uncovered";
}

TEST(DisplayBvhRefit, GroupsOutsideOrOverlappingAreRefused) {
    BodyScene scene = makeBodyScene({5, 5});
    const DisplayBvhGroup outside{&scene.trees[1], 6};
    try {
        DisplayTriangleBvh::refit({&outside, 1}, scene.boxes);
        FAIL() << "a group past the boxes must be refused";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "A display BVH group lies outside the primitives");
    }
    // Both groups claim boxes 2 … 6 and the totals still match 10 boxes.
    scene.groups[0].firstPrimitive = 2;
    scene.groups[1].firstPrimitive = 5;
    std::vector<DisplayBvhBox> ten = scene.boxes;
    EXPECT_THROW(DisplayTriangleBvh::refit(scene.groups, ten), std::invalid_argument);
}

TEST(DisplayBvhRefit, RefitBoundsNeedsEveryPrimitive) {
    const auto boxes = test::clusteredBvhBoxes(20, 5);
    DisplayTriangleBvh tree = DisplayTriangleBvh::build(boxes, {});
    const std::vector<DisplayBvhBox> fewer(boxes.begin(), boxes.end() - 1);
    try {
        refitBvhBounds(tree, fewer);
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "A display BVH refit needs every primitive of its tree");
    }
}

// Nested one-box groups growing 16-fold: the top-level heuristic peels the
// largest group off at every level, so the composition is a chain.
TEST(DisplayBvhRefit, CompositionDeeperThanSixtyIsNotReturned) {
    for (const std::size_t groupCount : {30u, 80u}) {
        std::vector<DisplayTriangleBvh> trees;
        std::vector<DisplayBvhBox> boxes;
        for (std::size_t i = 0; i < groupCount; ++i) {
            boxes.push_back(bvhCube(0, 0, 0, std::ldexp(1.0, 4 * static_cast<int>(i))));
        }
        trees.reserve(groupCount);
        std::vector<DisplayBvhGroup> groups;
        for (std::size_t i = 0; i < groupCount; ++i) {
            trees.push_back(DisplayTriangleBvh::build({&boxes[i], 1}, {}));
            groups.push_back({&trees.back(), static_cast<std::uint32_t>(i)});
        }
        const auto composed = DisplayTriangleBvh::refit(groups, boxes);
        EXPECT_EQ(composed.has_value(), groupCount == 30) << groupCount << " groups";
        if (composed) {
            expectValidBvh(*composed, boxes);
            EXPECT_EQ(composed->depth, 30u) << "a chain peels one group per level";
        }
    }
}

}  // namespace
}  // namespace morvi::display
