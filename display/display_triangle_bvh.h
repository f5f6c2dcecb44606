#pragma once
// The bounding-volume hierarchy over the boxes of display triangles. The
// caller hands in one box per triangle, in triangle order, and keeps the
// triangles; the hierarchy only permutes their indices. The GPU tracer walks
// it without a stack (node i, then i + 1 into an inner node, `skipIndex` past
// a missed node or a tested leaf); the CPU tracer and picking walk it with a
// fixed stack of 64 by right-child links, which the depth bound of 60 keeps
// safe. A finished hierarchy is immutable and read by several threads at once.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace morvi::display {

inline constexpr double kEmptyBvhMinimum = std::numeric_limits<double>::infinity();
// Levels of a finished hierarchy at the most; the walkers' stacks of 64 rely on it.
inline constexpr std::uint64_t kBvhDepthLimit = 60;
// The 32-bit contract: node and primitive counts and indices stay at or below it.
inline constexpr std::uint64_t kBvhIndexLimit = 4294967295u;

// The default box is the empty box: its union with any box is that box.
struct DisplayBvhBox {
    double minimum[3] = {kEmptyBvhMinimum, kEmptyBvhMinimum, kEmptyBvhMinimum};
    double maximum[3] = {-kEmptyBvhMinimum, -kEmptyBvhMinimum, -kEmptyBvhMinimum};
};

// Node of the pre-order list. `primitiveCount` alone tells a leaf (1 to 4)
// from an inner node (0); an inner node's left child is the next node.
struct DisplayBvhNode {
    double minimum[3] = {0.0, 0.0, 0.0};
    std::uint32_t firstPrimitive = 0;
    double maximum[3] = {0.0, 0.0, 0.0};
    std::uint32_t primitiveCount = 0;
    std::uint32_t rightChild = 0;
    // The node after this node's whole subtree in pre-order; the node count
    // when none follows.
    std::uint32_t skipIndex = 0;

    bool isLeaf() const { return primitiveCount != 0; }
};

struct DisplayTriangleBvh;

// One per-body hierarchy placed in the scene's box list: its boxes are
// `firstPrimitive` … `firstPrimitive` + tree->primitiveOrder.size() − 1.
struct DisplayBvhGroup {
    const DisplayTriangleBvh* tree = nullptr;
    std::uint32_t firstPrimitive = 0;
};

struct DisplayTriangleBvh {
    std::vector<DisplayBvhNode> nodes;
    // Position p holds the input index of the box placed at p; leaves cover
    // consecutive ranges of positions.
    std::vector<std::uint32_t> primitiveOrder;
    // Levels: 1 for a single leaf, 0 for the empty tree, at most 60.
    std::uint64_t depth = 0;

    // Binned surface-area build. Uses worker threads only without a cancel
    // callback, on two or more hardware threads and from 16,384 boxes; the
    // result is then the single-threaded one. Throws std::length_error past
    // the 32-bit contract and std::runtime_error "Display BVH construction
    // was cancelled" when cancel answers true (polled on the calling thread).
    static DisplayTriangleBvh build(std::span<const DisplayBvhBox> boxes, const std::function<bool()>& cancel);
    // The same build as on a machine reporting `hardwareThreads` threads.
    static DisplayTriangleBvh buildOnThreads(std::span<const DisplayBvhBox> boxes,
                                             const std::function<bool()>& cancel, unsigned hardwareThreads);

    // The scene hierarchy composed from per-body hierarchies: a top-level
    // tree over the groups with their trees spliced under it and every box
    // recomputed from `boxes`. Nothing when the groups do not cover the boxes
    // exactly or the result would be deeper than 60: build afresh then.
    // Throws std::invalid_argument for a group outside the boxes or two
    // groups sharing boxes, std::length_error past the 32-bit contract.
    static std::optional<DisplayTriangleBvh> refit(std::span<const DisplayBvhGroup> groups,
                                                   std::span<const DisplayBvhBox> boxes);
};

// Recomputes every node box of `tree` from `boxes` (one per primitive),
// children before parents. Throws std::invalid_argument when the tree's order
// does not cover every box.
void refitBvhBounds(DisplayTriangleBvh& tree, std::span<const DisplayBvhBox> boxes);

// Sets the `skipIndex` of node `index` to `value` and those of its subtree.
void assignBvhSkipIndices(std::vector<DisplayBvhNode>& nodes, std::uint32_t index, std::uint32_t value);
// The skip indices of a whole non-empty tree, once its nodes are final.
void assignBvhTreeSkipIndices(std::vector<DisplayBvhNode>& nodes);
// The number of levels, from the node links.
std::uint64_t measureBvhDepth(const DisplayTriangleBvh& tree);

// Box helpers shared by the build, the composition and their callers.
void uniteBvhBox(DisplayBvhBox& into, const DisplayBvhBox& box);
// A node's box, and a box written into a node.
DisplayBvhBox bvhNodeBox(const DisplayBvhNode& node);
void setBvhNodeBox(DisplayBvhNode& node, const DisplayBvhBox& box);
// 2 (dx dy + dy dz + dz dx); 0 when minimum x exceeds maximum x.
double bvhBoxArea(const DisplayBvhBox& box);
// (maximum − minimum) × 0.5 + minimum on `axis`, in exactly that form.
double bvhBoxCentre(const DisplayBvhBox& box, int axis);

}  // namespace morvi::display
