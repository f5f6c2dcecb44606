#pragma once
// The working records of a hierarchy build and its parallel passes. Each pass
// gives bit for bit what the single-threaded step gives: every task owns a
// fixed range of refs and its own slot of per-task data, nothing is locked or
// atomic, and results are read only after the threads are joined.

#include "display/display_triangle_bvh.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace morvi::display {

struct DisplayBvhPrimitiveRef {
    DisplayBvhBox box;
    std::uint32_t index = 0;
};

// The box of a set of primitive boxes and the box of their centroids.
struct DisplayBvhBuildBounds {
    DisplayBvhBox box;
    DisplayBvhBox centroids;

    void add(const DisplayBvhBox& primitive);
    void unite(const DisplayBvhBuildBounds& other);
};

inline constexpr int kBvhBinCount = 16;

struct DisplayBvhBin {
    DisplayBvhBox box;
    std::uint64_t count = 0;
};

// 16 bins on each of the three axes.
struct DisplayBvhBinSet {
    DisplayBvhBin bins[3][kBvhBinCount];

    void merge(const DisplayBvhBinSet& other);
};

struct DisplayBvhBuildContext {
    std::vector<DisplayBvhPrimitiveRef> refs;
    std::vector<DisplayBvhPrimitiveRef> scratch;
    // One per ref, only for builds that may use threads: 1 = goes left.
    std::vector<std::uint8_t> sideFlags;
    std::size_t totalCount = 0;
    const std::function<bool()>* cancel = nullptr;
    // 0: every step on the calling thread.
    std::size_t taskThreshold = 0;
    unsigned threadCount = 1;
};

// 0 unless there is no cancel callback, two or more threads and at least
// 16,384 boxes; then max(8,192, n / (2 × threads)).
std::size_t bvhTaskThreshold(std::size_t boxCount, unsigned threadCount, bool hasCancel);
// Tasks for a range of `count` refs: 1 without a threshold, else
// min(threads, max(1, count / (2 × threshold))).
std::size_t bvhTaskCount(const DisplayBvhBuildContext& context, std::size_t count);
// Runs body(0) … body(taskCount − 1), tasks 1 … on threads of their own (on
// the caller when a thread cannot start), joins them all and rethrows the
// failure of the lowest-numbered task.
void runBvhTasks(std::size_t taskCount, const std::function<void(std::size_t)>& body);

// The bin of a centroid on a binned axis: min(15, truncate((c − cmin) / extent × 16)).
int bvhBinIndex(double centroid, double centroidMinimum, double extent);

// Build step 4: refs (box i, i) and the root bounds.
DisplayBvhBuildBounds prepareBvhRefs(DisplayBvhBuildContext& context, std::span<const DisplayBvhBox> boxes);
// Bins refs first … first + count − 1 on the axes whose flag is set.
void binBvhRange(const DisplayBvhBuildContext& context, std::size_t first, std::size_t count,
                 const DisplayBvhBox& centroidBox, const bool binnedAxes[3], DisplayBvhBinSet& bins);
// Stable partition of the range by bin below `boundary` on `axis`; returns
// the number of left refs and their bounds and those of the right refs.
std::size_t partitionBvhRange(DisplayBvhBuildContext& context, std::size_t first, std::size_t count, int axis,
                              int boundary, const DisplayBvhBox& centroidBox, DisplayBvhBuildBounds& left,
                              DisplayBvhBuildBounds& right);

// Builds the subtree over refs first … first + count − 1, appending its nodes;
// returns its root's index. depth is the depth index of that root.
std::uint32_t buildNodes(DisplayBvhBuildContext& context, std::vector<DisplayBvhNode>& nodes, std::size_t first,
                         std::size_t count, std::uint64_t depth, const DisplayBvhBuildBounds& bounds);
// Builds the left subtree here and the right one on a worker thread, then
// appends the worker's nodes; returns the right child's index. Both run here
// when the thread cannot start.
std::uint32_t buildBvhChildrenWithWorker(DisplayBvhBuildContext& context, std::vector<DisplayBvhNode>& nodes,
                                         std::size_t first, std::size_t split, std::size_t count,
                                         std::uint64_t depth, const DisplayBvhBuildBounds& leftBounds,
                                         const DisplayBvhBuildBounds& rightBounds);

}  // namespace morvi::display
