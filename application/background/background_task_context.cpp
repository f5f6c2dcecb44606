#include "application/background/background_task_context.h"

#include <optional>
#include <utility>

#include "geometry/kernel/evaluation_cancellation.h"
#include "geometry/kernel/kernel_context.h"

namespace morvi::application {
namespace {

std::stop_token& threadStopToken() noexcept {
    thread_local std::stop_token token;
    return token;
}

}  // namespace

// Sets the run's cancellation flag when a stop is requested on its token.
struct RaiseTaskCancellation {
    topology::EvaluationCancellation* flag;
    void operator()() const noexcept { flag->requestCancel(); }
};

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

struct TaskRunScope::Installed {
    std::stop_token previousToken;
    topology::EvaluationProgress* previousProgress = nullptr;
    topology::EvaluationCancellation flag;
    std::optional<topology::EvaluationCancellationScope> cancellationScope;
    // Declared last: destroyed first, so it never fires into a dead flag.
    std::optional<std::stop_callback<RaiseTaskCancellation>> raise;
};

TaskRunScope::TaskRunScope(std::stop_token token, topology::EvaluationProgress* progress)
    : installed_(std::make_unique<Installed>()) {
    installed_->previousToken = std::exchange(threadStopToken(), token);
    installed_->previousProgress = std::exchange(topology::kernelContext().progress, progress);
    installed_->cancellationScope.emplace(&installed_->flag);
    // Runs at once when a stop was already requested.
    installed_->raise.emplace(std::move(token), RaiseTaskCancellation{&installed_->flag});
}

TaskRunScope::~TaskRunScope() {
    installed_->raise.reset();
    installed_->cancellationScope.reset();
    topology::kernelContext().progress = installed_->previousProgress;
    threadStopToken() = std::move(installed_->previousToken);
}

ProgressCellScope::ProgressCellScope(topology::EvaluationProgress* progress) noexcept
    : previous_(std::exchange(topology::kernelContext().progress, progress)) {}

ProgressCellScope::~ProgressCellScope() { topology::kernelContext().progress = previous_; }

}  // namespace morvi::application
