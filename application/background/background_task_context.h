#pragma once

// What a task body receives from the pool, the per-task progress record the
// body, its worker and the snapshot code share, and the thread's current stop
// token that long kernel work polls.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "geometry/kernel/evaluation_cancellation.h"
#include "geometry/kernel/evaluation_progress.h"

namespace morvi::application {

struct BackgroundTaskContext {
    struct Shared {
        std::mutex mutex;  // guards the four reported fields
        std::string stage;
        std::uint64_t completed = 0;
        std::uint64_t total = 0;
        bool reported = false;
        topology::EvaluationProgress progress;  // written by the kernel while the task runs
        std::function<void()> changed;          // installed by the pool before the task is queued

        // Replaces the body's own stage and counts; snapshots show them from
        // then on. Calls `changed` after releasing the mutex, because the
        // hook may take the pool's lock, which is taken before this one.
        void report(std::string_view newStage, std::uint64_t newCompleted, std::uint64_t newTotal);
    };

    std::shared_ptr<Shared> shared;
    std::stop_token stopToken;
};

// The text of a kernel evaluation stage.
[[nodiscard]] std::string_view evaluationStageName(std::uint8_t stage) noexcept;

// The stop token of the task the calling thread runs; empty outside a task.
[[nodiscard]] const std::stop_token& currentStopToken() noexcept;

// Points the calling thread's progress cell at `progress` for the scope's
// lifetime and restores the previous cell on exit.
class ProgressCellScope {
public:
    explicit ProgressCellScope(topology::EvaluationProgress* progress) noexcept;
    ~ProgressCellScope();
    ProgressCellScope(const ProgressCellScope&) = delete;
    ProgressCellScope& operator=(const ProgressCellScope&) = delete;

private:
    topology::EvaluationProgress* previous_;
};

// Makes a task's stop token and progress cell the calling thread's current
// ones for the lifetime of the scope. The kernel does not read stop tokens: it
// polls its context's cancellation flag, so the scope also installs a flag of
// its own that a stop request on the token sets. Everything is restored on
// exit, exceptions included.
class TaskRunScope {
public:
    TaskRunScope(std::stop_token token, topology::EvaluationProgress* progress) noexcept;
    ~TaskRunScope();
    TaskRunScope(const TaskRunScope&) = delete;
    TaskRunScope& operator=(const TaskRunScope&) = delete;

private:
    struct RaiseCancellation {
        topology::EvaluationCancellation* flag;
        void operator()() const noexcept { flag->requestCancel(); }
    };

    std::stop_token previousToken_;
    ProgressCellScope progressCell_;
    topology::EvaluationCancellation flag_;
    topology::EvaluationCancellationScope cancellationScope_;
    // Declared last: destroyed first, so it never fires into a dead flag.
    std::stop_callback<RaiseCancellation> raise_;
};

}  // namespace morvi::application
