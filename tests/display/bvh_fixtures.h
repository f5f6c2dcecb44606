#pragma once
// Fixtures of the hierarchy tests: random and degenerate box sets and an
// independent check of every structural invariant.

#include "display/display_triangle_bvh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <vector>

namespace morvi::display::test {

inline DisplayBvhBox bvhBox(double x0, double y0, double z0, double x1, double y1, double z1) {
    DisplayBvhBox box;
    box.minimum[0] = x0;
    box.minimum[1] = y0;
    box.minimum[2] = z0;
    box.maximum[0] = x1;
    box.maximum[1] = y1;
    box.maximum[2] = z1;
    return box;
}

// A cube of side `size` centred on (x, y, z).
inline DisplayBvhBox bvhCube(double x, double y, double z, double size) {
    const double h = size / 2;
    return bvhBox(x - h, y - h, z - h, x + h, y + h, z + h);
}

// Small boxes scattered in clusters, so that splits are uneven and every
// path of the heuristic is taken.
inline std::vector<DisplayBvhBox> clusteredBvhBoxes(std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::array<double, 3>> centres(16);
    for (auto& centre : centres) {
        centre = {unit(random) * 100, unit(random) * 100, unit(random) * 10};
    }
    std::vector<DisplayBvhBox> boxes;
    boxes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& centre = centres[random() % centres.size()];
        const double spread = 1.0 + 10.0 * unit(random);
        const double x = centre[0] + (unit(random) - 0.5) * spread;
        const double y = centre[1] + (unit(random) - 0.5) * spread;
        const double z = centre[2] + (unit(random) - 0.5) * spread;
        boxes.push_back(bvhBox(x, y, z, x + unit(random), y + unit(random) * 0.5, z + unit(random) * 0.1));
    }
    return boxes;
}

inline bool sameBvhBox(const DisplayBvhNode& node, const DisplayBvhBox& box) {
    for (int axis = 0; axis < 3; ++axis) {
        if (node.minimum[axis] != box.minimum[axis] || node.maximum[axis] != box.maximum[axis]) {
            return false;
        }
    }
    return true;
}

struct BvhSubtreeFacts {
    std::size_t size = 0;     // nodes in the subtree
    std::uint64_t levels = 0; // levels below and including the root
    DisplayBvhBox box;        // exact union of the primitives below
};

// Checks every invariant from first principles; `maxLeaf` is 4 for a build.
inline BvhSubtreeFacts checkBvhSubtree(const DisplayTriangleBvh& tree, std::span<const DisplayBvhBox> boxes,
                                       std::uint32_t index, std::uint32_t& nextPrimitive) {
    BvhSubtreeFacts facts;
    const DisplayBvhNode& node = tree.nodes.at(index);
    if (node.isLeaf()) {
        EXPECT_LE(node.primitiveCount, 4u);
        EXPECT_EQ(node.firstPrimitive, nextPrimitive) << "leaves must cover the order consecutively";
        EXPECT_EQ(node.rightChild, 0u);
        nextPrimitive += node.primitiveCount;
        for (std::uint32_t k = 0; k < node.primitiveCount; ++k) {
            const DisplayBvhBox& box = boxes[tree.primitiveOrder.at(node.firstPrimitive + k)];
            for (int axis = 0; axis < 3; ++axis) {
                facts.box.minimum[axis] = std::min(facts.box.minimum[axis], box.minimum[axis]);
                facts.box.maximum[axis] = std::max(facts.box.maximum[axis], box.maximum[axis]);
            }
        }
        facts.size = 1;
        facts.levels = 1;
    } else {
        EXPECT_EQ(node.firstPrimitive, 0u);
        EXPECT_GT(node.rightChild, index + 1);
        const BvhSubtreeFacts left = checkBvhSubtree(tree, boxes, index + 1, nextPrimitive);
        EXPECT_EQ(node.rightChild, index + 1 + left.size) << "right child must follow the left subtree";
        const BvhSubtreeFacts right = checkBvhSubtree(tree, boxes, node.rightChild, nextPrimitive);
        facts.size = 1 + left.size + right.size;
        facts.levels = 1 + std::max(left.levels, right.levels);
        facts.box = left.box;
        for (int axis = 0; axis < 3; ++axis) {
            facts.box.minimum[axis] = std::min(facts.box.minimum[axis], right.box.minimum[axis]);
            facts.box.maximum[axis] = std::max(facts.box.maximum[axis], right.box.maximum[axis]);
        }
    }
    EXPECT_EQ(node.skipIndex, index + facts.size) << "skip index of node " << index << " is not its successor";
    EXPECT_TRUE(sameBvhBox(node, facts.box)) << "box of node " << index << " is not the union below it";
    return facts;
}

inline void expectValidBvh(const DisplayTriangleBvh& tree, std::span<const DisplayBvhBox> boxes) {
    ASSERT_EQ(tree.primitiveOrder.size(), boxes.size());
    if (boxes.empty()) {
        EXPECT_TRUE(tree.nodes.empty());
        EXPECT_EQ(tree.depth, 0u);
        return;
    }
    ASSERT_GE(tree.nodes.size(), 1u);
    ASSERT_LE(tree.nodes.size(), 2 * boxes.size() - 1);
    std::vector<bool> seen(boxes.size(), false);
    for (const std::uint32_t index : tree.primitiveOrder) {
        ASSERT_LT(index, boxes.size());
        ASSERT_FALSE(seen[index]) << "primitive " << index << " occurs twice";
        seen[index] = true;
    }
    std::uint32_t nextPrimitive = 0;
    const BvhSubtreeFacts root = checkBvhSubtree(tree, boxes, 0, nextPrimitive);
    EXPECT_EQ(root.size, tree.nodes.size());
    EXPECT_EQ(nextPrimitive, boxes.size());
    EXPECT_EQ(tree.depth, root.levels);
    EXPECT_LE(tree.depth, 60u);
}

inline void expectSameBvh(const DisplayTriangleBvh& a, const DisplayTriangleBvh& b) {
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    EXPECT_EQ(a.primitiveOrder, b.primitiveOrder);
    EXPECT_EQ(a.depth, b.depth);
    for (std::size_t i = 0; i < a.nodes.size(); ++i) {
        const DisplayBvhNode& x = a.nodes[i];
        const DisplayBvhNode& y = b.nodes[i];
        const bool same = std::equal(x.minimum, x.minimum + 3, y.minimum) &&
                          std::equal(x.maximum, x.maximum + 3, y.maximum) &&
                          x.firstPrimitive == y.firstPrimitive && x.primitiveCount == y.primitiveCount &&
                          x.rightChild == y.rightChild && x.skipIndex == y.skipIndex;
        ASSERT_TRUE(same) << "node " << i << " differs";
    }
}

}  // namespace morvi::display::test
