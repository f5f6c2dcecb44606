#include "display/display_bvh_tasks.h"
#include "display/display_triangle_bvh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace morvi::display {

namespace {

constexpr std::size_t kBvhParallelMinimum = 16384;
constexpr std::size_t kBvhThresholdFloor = 8192;

std::size_t bvhTaskBegin(std::size_t task, std::size_t count, std::size_t taskCount) {
    return task * count / taskCount;
}

// Per-task result of the partition classify and scatter passes.
struct BvhPartitionTask {
    std::size_t leftCount = 0;
    std::size_t leftStart = 0;
    std::size_t rightStart = 0;
    DisplayBvhBuildBounds left;
    DisplayBvhBuildBounds right;
};

void buildBvhSubtreeWorker(DisplayBvhBuildContext& context, std::vector<DisplayBvhNode>& nodes, std::size_t first,
                           std::size_t count, std::uint64_t depth, const DisplayBvhBuildBounds& bounds,
                           std::exception_ptr& failure) {
    try {
        nodes.reserve(count / 2 + 16);
        buildNodes(context, nodes, first, count, depth, bounds);
    } catch (...) {
        failure = std::current_exception();
    }
}

}  // namespace

std::size_t bvhTaskThreshold(std::size_t boxCount, unsigned threadCount, bool hasCancel) {
    if (hasCancel || threadCount < 2 || boxCount < kBvhParallelMinimum) {
        return 0;
    }
    return std::max(kBvhThresholdFloor, boxCount / (2 * static_cast<std::size_t>(threadCount)));
}

std::size_t bvhTaskCount(const DisplayBvhBuildContext& context, std::size_t count) {
    if (context.taskThreshold == 0) {
        return 1;
    }
    return std::min<std::size_t>(context.threadCount, std::max<std::size_t>(1, count / (2 * context.taskThreshold)));
}

void runBvhTasks(std::size_t taskCount, const std::function<void(std::size_t)>& body) {
    if (taskCount <= 1) {
        body(0);
        return;
    }
    std::vector<std::exception_ptr> failures(taskCount);
    const auto runTask = [&](std::size_t task) {
        try {
            body(task);
        } catch (...) {
            failures[task] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(taskCount - 1);
    std::size_t firstUnstarted = 1;
    for (; firstUnstarted < taskCount; ++firstUnstarted) {
        try {
            threads.emplace_back(runTask, firstUnstarted);
        } catch (const std::system_error&) {
            break;
        }
    }
    runTask(0);
    for (std::size_t task = firstUnstarted; task < taskCount; ++task) {
        runTask(task);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

DisplayBvhBuildBounds prepareBvhRefs(DisplayBvhBuildContext& context, std::span<const DisplayBvhBox> boxes) {
    const std::size_t count = boxes.size();
    const std::size_t taskCount = bvhTaskCount(context, count);
    std::vector<DisplayBvhBuildBounds> perTask(taskCount);
    runBvhTasks(taskCount, [&](std::size_t task) {
        const std::size_t end = bvhTaskBegin(task + 1, count, taskCount);
        for (std::size_t i = bvhTaskBegin(task, count, taskCount); i < end; ++i) {
            context.refs[i].box = boxes[i];
            context.refs[i].index = static_cast<std::uint32_t>(i);
            perTask[task].add(boxes[i]);
        }
    });
    DisplayBvhBuildBounds root;
    for (const DisplayBvhBuildBounds& bounds : perTask) {
        root.unite(bounds);
    }
    return root;
}

std::size_t partitionBvhRange(DisplayBvhBuildContext& context, std::size_t first, std::size_t count, int axis,
                              int boundary, const DisplayBvhBox& centroidBox, DisplayBvhBuildBounds& left,
                              DisplayBvhBuildBounds& right) {
    const double minimum = centroidBox.minimum[axis];
    const double extent = centroidBox.maximum[axis] - minimum;
    const auto goesLeft = [&](const DisplayBvhPrimitiveRef& ref) {
        return bvhBinIndex(bvhBoxCentre(ref.box, axis), minimum, extent) < boundary;
    };
    const std::size_t taskCount = bvhTaskCount(context, count);
    if (taskCount <= 1) {
        std::size_t leftEnd = first;
        std::size_t rightCount = 0;
        for (std::size_t i = first; i < first + count; ++i) {
            const DisplayBvhPrimitiveRef ref = context.refs[i];
            if (goesLeft(ref)) {
                left.add(ref.box);
                context.refs[leftEnd++] = ref;
            } else {
                right.add(ref.box);
                context.scratch[first + rightCount++] = ref;
            }
        }
        std::copy_n(context.scratch.begin() + static_cast<std::ptrdiff_t>(first), rightCount,
                    context.refs.begin() + static_cast<std::ptrdiff_t>(leftEnd));
        return leftEnd - first;
    }

    std::vector<BvhPartitionTask> tasks(taskCount);
    runBvhTasks(taskCount, [&](std::size_t task) {
        const std::size_t end = first + bvhTaskBegin(task + 1, count, taskCount);
        std::size_t leftCount = 0;
        for (std::size_t i = first + bvhTaskBegin(task, count, taskCount); i < end; ++i) {
            const bool isLeft = goesLeft(context.refs[i]);
            context.sideFlags[i] = isLeft ? 1 : 0;
            leftCount += isLeft ? 1 : 0;
        }
        tasks[task].leftCount = leftCount;
    });
    std::size_t split = 0;
    for (std::size_t task = 0; task < taskCount; ++task) {
        tasks[task].leftStart = split;
        tasks[task].rightStart = bvhTaskBegin(task, count, taskCount) - split;
        split += tasks[task].leftCount;
    }
    runBvhTasks(taskCount, [&](std::size_t task) {
        BvhPartitionTask& slot = tasks[task];
        std::size_t leftAt = first + slot.leftStart;
        std::size_t rightAt = first + split + slot.rightStart;
        const std::size_t end = first + bvhTaskBegin(task + 1, count, taskCount);
        for (std::size_t i = first + bvhTaskBegin(task, count, taskCount); i < end; ++i) {
            const DisplayBvhPrimitiveRef& ref = context.refs[i];
            if (context.sideFlags[i] != 0) {
                slot.left.add(ref.box);
                context.scratch[leftAt++] = ref;
            } else {
                slot.right.add(ref.box);
                context.scratch[rightAt++] = ref;
            }
        }
    });
    runBvhTasks(taskCount, [&](std::size_t task) {
        const std::size_t begin = first + bvhTaskBegin(task, count, taskCount);
        const std::size_t end = first + bvhTaskBegin(task + 1, count, taskCount);
        std::copy(context.scratch.begin() + static_cast<std::ptrdiff_t>(begin),
                  context.scratch.begin() + static_cast<std::ptrdiff_t>(end),
                  context.refs.begin() + static_cast<std::ptrdiff_t>(begin));
    });
    for (const BvhPartitionTask& task : tasks) {
        left.unite(task.left);
        right.unite(task.right);
    }
    return split;
}

std::uint32_t buildBvhChildrenWithWorker(DisplayBvhBuildContext& context, std::vector<DisplayBvhNode>& nodes,
                                         std::size_t first, std::size_t split, std::size_t count,
                                         std::uint64_t depth, const DisplayBvhBuildBounds& leftBounds,
                                         const DisplayBvhBuildBounds& rightBounds) {
    std::vector<DisplayBvhNode> workerNodes;
    std::exception_ptr workerFailure;
    std::thread worker;
    try {
        worker = std::thread(buildBvhSubtreeWorker, std::ref(context), std::ref(workerNodes), first + split,
                             count - split, depth + 1, std::cref(rightBounds), std::ref(workerFailure));
    } catch (const std::system_error&) {
        buildNodes(context, nodes, first, split, depth + 1, leftBounds);
        return buildNodes(context, nodes, first + split, count - split, depth + 1, rightBounds);
    }
    try {
        buildNodes(context, nodes, first, split, depth + 1, leftBounds);
    } catch (...) {
        worker.join();
        throw;
    }
    worker.join();
    if (workerFailure) {
        std::rethrow_exception(workerFailure);
    }
    if (nodes.size() + workerNodes.size() > kBvhIndexLimit) {
        throw std::length_error("Display BVH node count exceeds 32-bit contract");
    }
    const auto offset = static_cast<std::uint32_t>(nodes.size());
    for (DisplayBvhNode node : workerNodes) {
        if (!node.isLeaf()) {
            node.rightChild += offset;
        }
        nodes.push_back(node);
    }
    return offset;
}

}  // namespace morvi::display
