#include "display/display_bvh_tasks.h"
#include "display/display_triangle_bvh.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace morvi::display {

namespace {

constexpr std::size_t kBvhMaxLeafCount = 4;
constexpr std::size_t kBvhCancelPollCount = 64;

struct BvhSplitCandidate {
    int axis = -1;
    int boundaryBin = 0;
    double cost = std::numeric_limits<double>::infinity();
};

// The cheapest split between listed (non-empty) bins; ties keep the earlier
// axis and, within an axis, the boundary further right.
BvhSplitCandidate cheapestBvhSplit(const DisplayBvhBinSet& bins, const bool binnedAxes[3]) {
    BvhSplitCandidate best;
    for (int axis = 0; axis < 3; ++axis) {
        if (!binnedAxes[axis]) {
            continue;
        }
        int listed[kBvhBinCount];
        int listedCount = 0;
        for (int bin = 0; bin < kBvhBinCount; ++bin) {
            if (bins.bins[axis][bin].count != 0) {
                listed[listedCount++] = bin;
            }
        }
        if (listedCount < 2) {
            continue;
        }
        double leftCount[kBvhBinCount];
        double leftArea[kBvhBinCount];
        DisplayBvhBox leftBox;
        std::uint64_t runningCount = 0;
        for (int k = 0; k + 1 < listedCount; ++k) {
            const DisplayBvhBin& bin = bins.bins[axis][listed[k]];
            uniteBvhBox(leftBox, bin.box);
            runningCount += bin.count;
            leftCount[k] = static_cast<double>(runningCount);
            leftArea[k] = bvhBoxArea(leftBox);
        }
        DisplayBvhBox rightBox;
        std::uint64_t rightCount = 0;
        for (int j = listedCount - 1; j >= 1; --j) {
            const DisplayBvhBin& bin = bins.bins[axis][listed[j]];
            uniteBvhBox(rightBox, bin.box);
            rightCount += bin.count;
            const double cost =
                leftCount[j - 1] * leftArea[j - 1] + static_cast<double>(rightCount) * bvhBoxArea(rightBox);
            if (cost < best.cost) {
                best.cost = cost;
                best.axis = axis;
                best.boundaryBin = listed[j];
            }
        }
    }
    return best;
}

// z when its extent exceeds both others, else y when it exceeds x's, else x.
int widestCentroidAxis(const DisplayBvhBox& centroids) {
    double extent[3];
    for (int axis = 0; axis < 3; ++axis) {
        extent[axis] = centroids.maximum[axis] - centroids.minimum[axis];
    }
    if (extent[2] > extent[0] && extent[2] > extent[1]) {
        return 2;
    }
    return extent[1] > extent[0] ? 1 : 0;
}

DisplayBvhBinSet binBvhNode(DisplayBvhBuildContext& context, std::size_t first, std::size_t count,
                            const DisplayBvhBox& centroidBox, const bool binnedAxes[3]) {
    const std::size_t taskCount = bvhTaskCount(context, count);
    if (taskCount <= 1) {
        DisplayBvhBinSet bins;
        binBvhRange(context, first, count, centroidBox, binnedAxes, bins);
        return bins;
    }
    std::vector<DisplayBvhBinSet> perTask(taskCount);
    runBvhTasks(taskCount, [&](std::size_t task) {
        const std::size_t begin = task * count / taskCount;
        const std::size_t end = (task + 1) * count / taskCount;
        binBvhRange(context, first + begin, end - begin, centroidBox, binnedAxes, perTask[task]);
    });
    DisplayBvhBinSet merged = perTask[0];
    for (std::size_t task = 1; task < taskCount; ++task) {
        merged.merge(perTask[task]);
    }
    return merged;
}

// Halves a range that has no split candidate; past the depth bound it is
// first ordered along the widest centroid axis so the halves still separate.
std::size_t halveBvhRange(DisplayBvhBuildContext& context, std::size_t first, std::size_t count, bool sortFirst,
                          const DisplayBvhBox& centroidBox, DisplayBvhBuildBounds& left,
                          DisplayBvhBuildBounds& right) {
    const auto begin = context.refs.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    if (sortFirst) {
        const int axis = widestCentroidAxis(centroidBox);
        std::sort(begin, end, [axis](const DisplayBvhPrimitiveRef& a, const DisplayBvhPrimitiveRef& b) {
            const double ca = bvhBoxCentre(a.box, axis);
            const double cb = bvhBoxCentre(b.box, axis);
            if (ca != cb) {
                return ca < cb;
            }
            return a.index < b.index;
        });
    }
    const std::size_t split = count / 2;
    for (std::size_t i = 0; i < count; ++i) {
        (i < split ? left : right).add(context.refs[first + i].box);
    }
    return split;
}

}  // namespace

void uniteBvhBox(DisplayBvhBox& into, const DisplayBvhBox& box) {
    for (int axis = 0; axis < 3; ++axis) {
        into.minimum[axis] = std::min(into.minimum[axis], box.minimum[axis]);
        into.maximum[axis] = std::max(into.maximum[axis], box.maximum[axis]);
    }
}

DisplayBvhBox bvhNodeBox(const DisplayBvhNode& node) {
    DisplayBvhBox box;
    for (int axis = 0; axis < 3; ++axis) {
        box.minimum[axis] = node.minimum[axis];
        box.maximum[axis] = node.maximum[axis];
    }
    return box;
}

void setBvhNodeBox(DisplayBvhNode& node, const DisplayBvhBox& box) {
    for (int axis = 0; axis < 3; ++axis) {
        node.minimum[axis] = box.minimum[axis];
        node.maximum[axis] = box.maximum[axis];
    }
}

double bvhBoxArea(const DisplayBvhBox& box) {
    if (box.minimum[0] > box.maximum[0]) {
        return 0.0;
    }
    const double dx = box.maximum[0] - box.minimum[0];
    const double dy = box.maximum[1] - box.minimum[1];
    const double dz = box.maximum[2] - box.minimum[2];
    return 2.0 * (dx * dy + dy * dz + dz * dx);
}

double bvhBoxCentre(const DisplayBvhBox& box, int axis) {
    return (box.maximum[axis] - box.minimum[axis]) * 0.5 + box.minimum[axis];
}

void DisplayBvhBuildBounds::add(const DisplayBvhBox& primitive) {
    uniteBvhBox(box, primitive);
    for (int axis = 0; axis < 3; ++axis) {
        const double centre = bvhBoxCentre(primitive, axis);
        centroids.minimum[axis] = std::min(centroids.minimum[axis], centre);
        centroids.maximum[axis] = std::max(centroids.maximum[axis], centre);
    }
}

void DisplayBvhBuildBounds::unite(const DisplayBvhBuildBounds& other) {
    uniteBvhBox(box, other.box);
    uniteBvhBox(centroids, other.centroids);
}

void DisplayBvhBinSet::merge(const DisplayBvhBinSet& other) {
    for (int axis = 0; axis < 3; ++axis) {
        for (int bin = 0; bin < kBvhBinCount; ++bin) {
            bins[axis][bin].count += other.bins[axis][bin].count;
            uniteBvhBox(bins[axis][bin].box, other.bins[axis][bin].box);
        }
    }
}

int bvhBinIndex(double centroid, double centroidMinimum, double extent) {
    const double scaled = (centroid - centroidMinimum) / extent * 16.0;
    // Written so that a NaN lands in bin 0 instead of an undefined conversion.
    if (!(scaled > 0.0)) {
        return 0;
    }
    if (scaled >= kBvhBinCount - 1) {
        return kBvhBinCount - 1;
    }
    return static_cast<int>(static_cast<std::uint64_t>(scaled));
}

void binBvhRange(const DisplayBvhBuildContext& context, std::size_t first, std::size_t count,
                 const DisplayBvhBox& centroidBox, const bool binnedAxes[3], DisplayBvhBinSet& bins) {
    double extent[3];
    for (int axis = 0; axis < 3; ++axis) {
        extent[axis] = centroidBox.maximum[axis] - centroidBox.minimum[axis];
    }
    for (std::size_t i = first; i < first + count; ++i) {
        const DisplayBvhBox& box = context.refs[i].box;
        for (int axis = 0; axis < 3; ++axis) {
            if (!binnedAxes[axis]) {
                continue;
            }
            const int bin = bvhBinIndex(bvhBoxCentre(box, axis), centroidBox.minimum[axis], extent[axis]);
            DisplayBvhBin& target = bins.bins[axis][bin];
            ++target.count;
            uniteBvhBox(target.box, box);
        }
    }
}

std::uint32_t buildNodes(DisplayBvhBuildContext& context, std::vector<DisplayBvhNode>& nodes, std::size_t first,
                         std::size_t count, std::uint64_t depth, const DisplayBvhBuildBounds& bounds) {
    if (context.cancel != nullptr && (count == context.totalCount || count >= kBvhCancelPollCount) &&
        (*context.cancel)()) {
        throw std::runtime_error("Display BVH construction was cancelled");
    }
    if (nodes.size() >= kBvhIndexLimit) {
        throw std::length_error("Display BVH node count exceeds 32-bit contract");
    }
    const auto index = static_cast<std::uint32_t>(nodes.size());
    nodes.emplace_back();
    setBvhNodeBox(nodes.back(), bounds.box);
    if (count == 1) {
        nodes[index].firstPrimitive = static_cast<std::uint32_t>(first);
        nodes[index].primitiveCount = 1;
        return index;
    }

    const std::uint64_t depthBound = depth + 1 + std::bit_width(static_cast<std::uint64_t>(count - 1));
    BvhSplitCandidate candidate;
    if (depthBound < kBvhDepthLimit) {
        bool binnedAxes[3];
        bool anyAxis = false;
        for (int axis = 0; axis < 3; ++axis) {
            binnedAxes[axis] = bounds.centroids.maximum[axis] - bounds.centroids.minimum[axis] > 0.0;
            anyAxis = anyAxis || binnedAxes[axis];
        }
        if (anyAxis) {
            candidate = cheapestBvhSplit(binBvhNode(context, first, count, bounds.centroids, binnedAxes), binnedAxes);
        }
    }

    if (count <= kBvhMaxLeafCount) {
        const double area = bvhBoxArea(bounds.box);
        if (depthBound >= kBvhDepthLimit || candidate.axis < 0 ||
            0.25 * area + candidate.cost >= static_cast<double>(count) * area) {
            nodes[index].firstPrimitive = static_cast<std::uint32_t>(first);
            nodes[index].primitiveCount = static_cast<std::uint32_t>(count);
            return index;
        }
    }

    DisplayBvhBuildBounds leftBounds;
    DisplayBvhBuildBounds rightBounds;
    std::size_t split = 0;
    if (candidate.axis >= 0) {
        split = partitionBvhRange(context, first, count, candidate.axis, candidate.boundaryBin, bounds.centroids,
                                  leftBounds, rightBounds);
    } else {
        split = halveBvhRange(context, first, count, depthBound >= kBvhDepthLimit, bounds.centroids, leftBounds,
                              rightBounds);
    }

    std::uint32_t rightChild = 0;
    if (context.taskThreshold != 0 && split >= context.taskThreshold && count - split >= context.taskThreshold) {
        rightChild =
            buildBvhChildrenWithWorker(context, nodes, first, split, count, depth, leftBounds, rightBounds);
    } else {
        buildNodes(context, nodes, first, split, depth + 1, leftBounds);
        rightChild = buildNodes(context, nodes, first + split, count - split, depth + 1, rightBounds);
    }
    nodes[index].rightChild = rightChild;
    return index;
}

void assignBvhSkipIndices(std::vector<DisplayBvhNode>& nodes, std::uint32_t index, std::uint32_t value) {
    nodes[index].skipIndex = value;
    // Walking the chain of right children in a loop keeps the recursion as
    // deep as the tree and no deeper.
    while (!nodes[index].isLeaf()) {
        const std::uint32_t right = nodes[index].rightChild;
        assignBvhSkipIndices(nodes, index + 1, right);
        nodes[right].skipIndex = value;
        index = right;
    }
}

void assignBvhTreeSkipIndices(std::vector<DisplayBvhNode>& nodes) {
    const auto nodeCount = static_cast<std::uint32_t>(nodes.size());
    nodes[0].skipIndex = nodeCount;
    if (!nodes[0].isLeaf()) {
        const std::uint32_t right = nodes[0].rightChild;
        assignBvhSkipIndices(nodes, 1, right);
        assignBvhSkipIndices(nodes, right, nodeCount);
    }
}

std::uint64_t measureBvhDepth(const DisplayTriangleBvh& tree) {
    std::vector<std::uint64_t> level(tree.nodes.size(), 1);
    std::uint64_t deepest = 0;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        deepest = std::max(deepest, level[i]);
        const DisplayBvhNode& node = tree.nodes[i];
        if (!node.isLeaf()) {
            level[i + 1] = level[i] + 1;
            level[node.rightChild] = level[i] + 1;
        }
    }
    return deepest;
}

DisplayTriangleBvh DisplayTriangleBvh::build(std::span<const DisplayBvhBox> boxes,
                                             const std::function<bool()>& cancel) {
    return buildOnThreads(boxes, cancel, std::thread::hardware_concurrency());
}

DisplayTriangleBvh DisplayTriangleBvh::buildOnThreads(std::span<const DisplayBvhBox> boxes,
                                                      const std::function<bool()>& cancel,
                                                      unsigned hardwareThreads) {
    const std::size_t count = boxes.size();
    if (count > kBvhIndexLimit) {
        throw std::length_error("Display BVH primitive count exceeds 32-bit contract");
    }
    DisplayTriangleBvh tree;
    if (count == 0) {
        return tree;
    }
    tree.primitiveOrder.resize(count);

    DisplayBvhBuildContext context;
    context.totalCount = count;
    context.cancel = cancel ? &cancel : nullptr;
    context.threadCount = std::max(1u, hardwareThreads);
    context.taskThreshold = bvhTaskThreshold(count, context.threadCount, context.cancel != nullptr);
    context.refs.resize(count);
    context.scratch.resize(count);
    if (context.taskThreshold != 0) {
        context.sideFlags.resize(count);
    }
    const DisplayBvhBuildBounds rootBounds = prepareBvhRefs(context, boxes);

    tree.nodes.reserve(2 * count - 1);
    buildNodes(context, tree.nodes, 0, count, 0, rootBounds);
    for (std::size_t p = 0; p < count; ++p) {
        tree.primitiveOrder[p] = context.refs[p].index;
    }

    assignBvhTreeSkipIndices(tree.nodes);
    tree.depth = measureBvhDepth(tree);
    return tree;
}

}  // namespace morvi::display
