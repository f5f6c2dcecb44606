#include "display/display_triangle_bvh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace morvi::display {

namespace {

struct DisplayBvhGroupEntry {
    DisplayBvhBox box;
    double centre[3] = {0.0, 0.0, 0.0};
    std::uint64_t primitiveCount = 0;
    std::uint64_t groupIndex = 0;
};

struct BvhComposition {
    std::span<const DisplayBvhGroup> groups;
    std::vector<DisplayBvhGroupEntry> entries;
    DisplayTriangleBvh tree;
    std::uint64_t depth = 0;
    // Set once any node lies below level 60: the result would be refused, so
    // the recursion stops there instead of following a long chain of groups.
    bool tooDeep = false;
};

void sortBvhGroupEntries(BvhComposition& composition, std::size_t start, std::size_t count, int axis) {
    const auto begin = composition.entries.begin() + static_cast<std::ptrdiff_t>(start);
    std::sort(begin, begin + static_cast<std::ptrdiff_t>(count),
              [axis](const DisplayBvhGroupEntry& a, const DisplayBvhGroupEntry& b) {
                  if (a.centre[axis] != b.centre[axis]) {
                      return a.centre[axis] < b.centre[axis];
                  }
                  return a.groupIndex < b.groupIndex;
              });
}

void spliceBvhGroup(BvhComposition& composition, const DisplayBvhGroup& group, std::uint64_t level) {
    const DisplayTriangleBvh& source = *group.tree;
    const auto primitiveOffset = static_cast<std::uint32_t>(composition.tree.primitiveOrder.size());
    const auto nodeOffset = static_cast<std::uint32_t>(composition.tree.nodes.size());
    for (DisplayBvhNode node : source.nodes) {
        if (node.isLeaf()) {
            node.firstPrimitive += primitiveOffset;
        } else {
            node.rightChild += nodeOffset;
        }
        composition.tree.nodes.push_back(node);
    }
    for (const std::uint32_t index : source.primitiveOrder) {
        composition.tree.primitiveOrder.push_back(index + group.firstPrimitive);
    }
    composition.depth = std::max(composition.depth, level + source.depth - 1);
}

std::uint32_t buildBvhGroupNodes(BvhComposition& composition, std::size_t start, std::size_t count,
                                 std::uint64_t level) {
    if (level > kBvhDepthLimit) {
        composition.tooDeep = true;
        return 0;
    }
    auto& entries = composition.entries;
    if (count == 1) {
        const auto root = static_cast<std::uint32_t>(composition.tree.nodes.size());
        spliceBvhGroup(composition, composition.groups[entries[start].groupIndex], level);
        return root;
    }
    const auto index = static_cast<std::uint32_t>(composition.tree.nodes.size());
    DisplayBvhBox box;
    for (std::size_t i = start; i < start + count; ++i) {
        uniteBvhBox(box, entries[i].box);
    }
    setBvhNodeBox(composition.tree.nodes.emplace_back(), box);

    double bestCost = std::numeric_limits<double>::infinity();
    int bestAxis = 0;
    std::size_t bestBoundary = count / 2;
    std::vector<double> leftCost(count - 1);
    for (int axis = 0; axis < 3; ++axis) {
        sortBvhGroupEntries(composition, start, count, axis);
        DisplayBvhBox leftBox;
        std::uint64_t leftCount = 0;
        for (std::size_t v = 0; v + 1 < count; ++v) {
            uniteBvhBox(leftBox, entries[start + v].box);
            leftCount += entries[start + v].primitiveCount;
            leftCost[v] = static_cast<double>(leftCount) * bvhBoxArea(leftBox);
        }
        DisplayBvhBox rightBox;
        std::uint64_t rightCount = 0;
        for (std::size_t b = count - 1; b >= 1; --b) {
            uniteBvhBox(rightBox, entries[start + b].box);
            rightCount += entries[start + b].primitiveCount;
            const double cost = static_cast<double>(rightCount) * bvhBoxArea(rightBox) + leftCost[b - 1];
            if (cost < bestCost) {
                bestCost = cost;
                bestAxis = axis;
                bestBoundary = b;
            }
        }
    }
    sortBvhGroupEntries(composition, start, count, bestAxis);
    buildBvhGroupNodes(composition, start, bestBoundary, level + 1);
    const std::uint32_t right = buildBvhGroupNodes(composition, start + bestBoundary, count - bestBoundary, level + 1);
    composition.tree.nodes[index].rightChild = right;
    return index;
}

}  // namespace

std::optional<DisplayTriangleBvh> DisplayTriangleBvh::refit(std::span<const DisplayBvhGroup> groups,
                                                            std::span<const DisplayBvhBox> boxes) {
    BvhComposition composition;
    composition.groups = groups;
    std::uint64_t totalPrimitives = 0;
    std::uint64_t reservedNodes = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const DisplayBvhGroup& group = groups[i];
        if (group.tree == nullptr || group.tree->nodes.empty()) {
            continue;
        }
        const std::size_t offset = group.firstPrimitive;
        const std::size_t count = group.tree->primitiveOrder.size();
        if (offset > boxes.size() || count > boxes.size() - offset) {
            throw std::invalid_argument("A display BVH group lies outside the primitives");
        }
        DisplayBvhGroupEntry entry;
        for (std::size_t b = offset; b < offset + count; ++b) {
            uniteBvhBox(entry.box, boxes[b]);
        }
        for (int axis = 0; axis < 3; ++axis) {
            entry.centre[axis] = bvhBoxCentre(entry.box, axis);
        }
        entry.primitiveCount = count;
        entry.groupIndex = i;
        composition.entries.push_back(entry);
        reservedNodes += group.tree->nodes.size() + 1;
        totalPrimitives += count;
    }
    if (composition.entries.empty()) {
        if (boxes.empty()) {
            return DisplayTriangleBvh{};
        }
        return std::nullopt;
    }

    // Two groups claiming the same boxes would splice one triangle twice and
    // leave another out while the totals still agree: refuse them.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    ranges.reserve(composition.entries.size());
    for (const DisplayBvhGroupEntry& entry : composition.entries) {
        const std::uint64_t offset = groups[entry.groupIndex].firstPrimitive;
        ranges.emplace_back(offset, offset + entry.primitiveCount);
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].second) {
            throw std::invalid_argument("Display BVH groups overlap");
        }
    }

    if (totalPrimitives > kBvhIndexLimit || reservedNodes > kBvhIndexLimit) {
        throw std::length_error("Display BVH exceeds 32-bit contract");
    }
    composition.tree.nodes.reserve(reservedNodes);
    composition.tree.primitiveOrder.reserve(totalPrimitives);
    buildBvhGroupNodes(composition, 0, composition.entries.size(), 1);
    if (composition.tooDeep || composition.depth > kBvhDepthLimit || totalPrimitives != boxes.size()) {
        return std::nullopt;
    }

    DisplayTriangleBvh& tree = composition.tree;
    assignBvhTreeSkipIndices(tree.nodes);
    tree.depth = composition.depth;
    refitBvhBounds(tree, boxes);
    return std::move(composition.tree);
}

void refitBvhBounds(DisplayTriangleBvh& tree, std::span<const DisplayBvhBox> boxes) {
    if (tree.primitiveOrder.size() != boxes.size()) {
        throw std::invalid_argument("A display BVH refit needs every primitive of its tree");
    }
    for (std::size_t i = tree.nodes.size(); i-- > 0;) {
        DisplayBvhNode& node = tree.nodes[i];
        DisplayBvhBox box;
        if (node.isLeaf()) {
            for (std::uint32_t k = 0; k < node.primitiveCount; ++k) {
                uniteBvhBox(box, boxes[tree.primitiveOrder[node.firstPrimitive + k]]);
            }
        } else {
            uniteBvhBox(box, bvhNodeBox(tree.nodes[i + 1]));
            uniteBvhBox(box, bvhNodeBox(tree.nodes[node.rightChild]));
        }
        setBvhNodeBox(node, box);
    }
}

}  // namespace morvi::display
