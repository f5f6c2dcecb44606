#include "display/display_bvh_tasks.h"
#include "display/display_triangle_bvh.h"
#include "tests/display/bvh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace morvi::display {
namespace {

using test::bvhBox;
using test::bvhCube;
using test::expectValidBvh;

DisplayTriangleBvh buildBvh(const std::vector<DisplayBvhBox>& boxes) {
    return DisplayTriangleBvh::buildOnThreads(boxes, {}, 1);
}

TEST(DisplayBvhBuild, InvariantsHoldOnRandomAndDegenerateSets) {
    std::vector<std::vector<DisplayBvhBox>> sets;
    for (const std::size_t count : {2u, 3u, 5u, 17u, 100u, 1000u, 20000u}) {
        sets.push_back(test::clusteredBvhBoxes(count, static_cast<unsigned>(count)));
    }
    // Flat boxes (triangles in one plane), points, and boxes with a NaN corner.
    std::vector<DisplayBvhBox> flat;
    std::vector<DisplayBvhBox> points;
    for (int i = 0; i < 300; ++i) {
        flat.push_back(bvhBox(i % 17, i / 17, 0, i % 17 + 1, i / 17 + 1, 0));
        points.push_back(bvhBox(i * 0.5, 0, 0, i * 0.5, 0, 0));
    }
    sets.push_back(flat);
    sets.push_back(points);
    for (const auto& boxes : sets) {
        SCOPED_TRACE(boxes.size());
        expectValidBvh(buildBvh(boxes), boxes);
    }
}

TEST(DisplayBvhBuild, EmptyInputGivesEmptyTreeWithoutPollingCancel) {
    int polls = 0;
    const DisplayTriangleBvh tree = DisplayTriangleBvh::build({}, [&] {
        ++polls;
        return true;
    });
    EXPECT_TRUE(tree.nodes.empty());
    EXPECT_TRUE(tree.primitiveOrder.empty());
    EXPECT_EQ(tree.depth, 0u);
    EXPECT_EQ(polls, 0);
}

TEST(DisplayBvhBuild, OneBoxIsOneLeaf) {
    const std::vector<DisplayBvhBox> boxes = {bvhBox(1, 2, 3, 4, 5, 6)};
    const DisplayTriangleBvh tree = buildBvh(boxes);
    ASSERT_EQ(tree.nodes.size(), 1u);
    const DisplayBvhNode& leaf = tree.nodes[0];
    EXPECT_TRUE(test::sameBvhBox(leaf, boxes[0]));
    EXPECT_EQ(leaf.firstPrimitive, 0u);
    EXPECT_EQ(leaf.primitiveCount, 1u);
    EXPECT_EQ(leaf.rightChild, 0u);
    EXPECT_EQ(leaf.skipIndex, 1u);
    EXPECT_EQ(tree.primitiveOrder, std::vector<std::uint32_t>{0});
    EXPECT_EQ(tree.depth, 1u);
}

TEST(DisplayBvhBuild, TwoFarBoxesGiveRootAndTwoLeaves) {
    const std::vector<DisplayBvhBox> boxes = {bvhCube(10, 0, 0, 1), bvhCube(0, 0, 0, 1)};
    const DisplayTriangleBvh tree = buildBvh(boxes);
    ASSERT_EQ(tree.nodes.size(), 3u);
    EXPECT_EQ(tree.nodes[0].rightChild, 2u);
    EXPECT_EQ(tree.nodes[0].skipIndex, 3u);
    EXPECT_EQ(tree.nodes[1].skipIndex, 2u);
    EXPECT_EQ(tree.nodes[2].skipIndex, 3u);
    EXPECT_EQ(tree.depth, 2u);
    // The box at x = 0 sorts to the left.
    EXPECT_EQ(tree.primitiveOrder, (std::vector<std::uint32_t>{1, 0}));
}

// Two to four boxes split only when 0.25 A + best < count A; the cost of the
// one candidate two boxes have is worked out here by hand.
TEST(DisplayBvhBuild, SmallSetsSplitOnlyWhenTheHeuristicGains) {
    struct Case {
        double gap;  // centre distance of two unit cubes along x
        bool split;
    };
    for (const Case c : {Case{0.01, false}, Case{0.1, false}, Case{0.3, true}, Case{3.0, true}}) {
        const std::vector<DisplayBvhBox> boxes = {bvhCube(0, 0, 0, 1), bvhCube(c.gap, 0, 0, 1)};
        const double unionArea = 2 * ((1 + c.gap) * 1 + 1 + (1 + c.gap));
        const double best = 1 * 6.0 + 1 * 6.0;
        ASSERT_EQ(0.25 * unionArea + best < 2 * unionArea, c.split) << "fixture must show the rule";
        const DisplayTriangleBvh tree = buildBvh(boxes);
        EXPECT_EQ(tree.nodes.size(), c.split ? 3u : 1u) << "gap " << c.gap;
    }
    // Five boxes are always split, however much they overlap.
    std::vector<DisplayBvhBox> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back(bvhCube(i * 0.001, 0, 0, 1));
    }
    EXPECT_GT(buildBvh(five).nodes.size(), 1u);
}

TEST(DisplayBvhBuild, CoincidentCentroidsAreHalvedInInputOrder) {
    std::vector<DisplayBvhBox> boxes;
    for (int i = 0; i < 11; ++i) {
        boxes.push_back(bvhCube(5, 5, 5, 1.0 + i));
    }
    const DisplayTriangleBvh tree = buildBvh(boxes);
    expectValidBvh(tree, boxes);
    std::vector<std::uint32_t> identity(boxes.size());
    std::iota(identity.begin(), identity.end(), 0u);
    EXPECT_EQ(tree.primitiveOrder, identity);

    const std::vector<DisplayBvhBox> three(boxes.begin(), boxes.begin() + 3);
    const DisplayTriangleBvh leaf = buildBvh(three);
    ASSERT_EQ(leaf.nodes.size(), 1u);
    EXPECT_EQ(leaf.nodes[0].primitiveCount, 3u);
}

TEST(DisplayBvhBuild, BinsOfCentroidExtremes) {
    EXPECT_EQ(bvhBinIndex(0.0, 0.0, 2.0), 0);
    EXPECT_EQ(bvhBinIndex(2.0, 0.0, 2.0), 15);  // 16 lands in the last bin
    EXPECT_EQ(bvhBinIndex(1.0, 0.0, 2.0), 8);
    EXPECT_EQ(bvhBinIndex(0.124, 0.0, 2.0), 0);
    EXPECT_EQ(bvhBinIndex(0.125, 0.0, 2.0), 1);
    EXPECT_EQ(bvhBinIndex(std::numeric_limits<double>::quiet_NaN(), 0.0, 2.0), 0);
}

// Equal costs on x and y pick x; equal costs within an axis pick the
// boundary further right.
TEST(DisplayBvhBuild, CostTiesKeepTheEarlierCandidate) {
    // Coordinates are exact in binary, so the tied costs are exactly equal.
    const std::vector<DisplayBvhBox> square = {bvhCube(0, 0, 0, 0.5), bvhCube(0, 8, 0, 0.5),
                                               bvhCube(8, 0, 0, 0.5), bvhCube(8, 8, 0, 0.5)};
    const DisplayTriangleBvh byX = buildBvh(square);
    expectValidBvh(byX, square);
    ASSERT_FALSE(byX.nodes[0].isLeaf());
    EXPECT_EQ(byX.nodes[1].maximum[0], 0.25) << "the first split must be on x";
    EXPECT_EQ(byX.nodes[1].maximum[1], 8.25);

    const std::vector<DisplayBvhBox> row = {bvhCube(0, 0, 0, 0.5), bvhCube(4, 0, 0, 0.5), bvhCube(8, 0, 0, 0.5)};
    const DisplayTriangleBvh right = buildBvh(row);
    expectValidBvh(right, row);
    ASSERT_EQ(right.nodes.size(), 5u);
    EXPECT_EQ(right.nodes[0].rightChild, 4u) << "the right side must be the one box at x = 8";
    EXPECT_EQ(right.primitiveOrder.back(), 2u);
}

TEST(DisplayBvhBuild, MillionEqualBoxesStayWithinSixtyLevels) {
    const std::vector<DisplayBvhBox> boxes(1000000, bvhCube(1, 2, 3, 1));
    const DisplayTriangleBvh tree = DisplayTriangleBvh::build(boxes, {});
    expectValidBvh(tree, boxes);
    EXPECT_EQ(tree.depth, 19u);  // 18 halvings bring 10^6 down to leaves of 3 or 4
}

// Centroids at 2^i make the heuristic peel one box off per level, so only
// the depth bound (sorted halving past 60) keeps the tree shallow.
TEST(DisplayBvhBuild, PeelingChainIsCappedAtSixtyLevels) {
    std::vector<DisplayBvhBox> boxes;
    for (int i = 0; i < 400; ++i) {
        const double x = std::ldexp(1.0, i);
        boxes.push_back(bvhBox(x, 0, 0, x, 1, 1));
    }
    const DisplayTriangleBvh tree = buildBvh(boxes);
    expectValidBvh(tree, boxes);
    EXPECT_LE(tree.depth, 60u);
    EXPECT_GE(tree.depth, 55u) << "the fixture must reach the bound";
}

TEST(DisplayBvhBuild, CancelIsPolledOnLargeNodesOnly) {
    const auto boxes = test::clusteredBvhBoxes(50, 7);
    int polls = 0;
    const DisplayTriangleBvh tree = DisplayTriangleBvh::build(boxes, [&] {
        ++polls;
        return false;
    });
    expectValidBvh(tree, boxes);
    EXPECT_EQ(polls, 1) << "below 64 primitives only the root polls";

    polls = 0;
    const auto many = test::clusteredBvhBoxes(5000, 8);
    try {
        DisplayTriangleBvh::build(many, [&] { return ++polls == 3; });
        FAIL() << "a cancelled build must throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Display BVH construction was cancelled");
    }
    EXPECT_EQ(polls, 3);
}

}  // namespace
}  // namespace morvi::display
