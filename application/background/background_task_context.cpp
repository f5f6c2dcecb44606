#include "application/background/background_task_context.h"

#include <utility>

#include "geometry/kernel/kernel_context.h"

namespace morvi::application {
namespace {

std::stop_token& threadStopToken() noexcept {
    thread_local std::stop_token token;
    return token;
}

}  // namespace

void BackgroundTaskContext::Shared::report(std::string_view newStage, std::uint64_t newCompleted,
                                           std::uint64_t newTotal) {
    {
        std::lock_guard lock(mutex);
        stage.assign(newStage);
        completed = newCompleted;
        total = newTotal;
        reported = true;
    }
    if (changed) changed();
}

std::string_view evaluationStageName(std::uint8_t stage) noexcept {
    switch (stage) {
        case 0: return "starting";
        case 1: return "preparing bodies";
        case 2: return "intersecting faces";
        case 3: return "splitting faces";
        case 4: return "classifying regions";
        case 5: return "assembling the result";
        case 6: return "validating and updating the display";
        default: return "evaluating";
    }
}

const std::stop_token& currentStopToken() noexcept { return threadStopToken(); }

// Every member's constructor is noexcept, so the thread's token is never left
// exchanged by a half-built scope.
TaskRunScope::TaskRunScope(std::stop_token token, topology::EvaluationProgress* progress) noexcept
    : previousToken_(std::exchange(threadStopToken(), token)),
      progressCell_(progress),
      cancellationScope_(&flag_),
      // Runs at once when a stop was already requested.
      raise_(std::move(token), RaiseCancellation{&flag_}) {}

TaskRunScope::~TaskRunScope() { threadStopToken() = std::move(previousToken_); }

ProgressCellScope::ProgressCellScope(topology::EvaluationProgress* progress) noexcept
    : previous_(std::exchange(topology::kernelContext().progress, progress)) {}

ProgressCellScope::~ProgressCellScope() { topology::kernelContext().progress = previous_; }

}  // namespace morvi::application
