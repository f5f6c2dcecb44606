#include "application/previews/feature_preview_scheduler.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "application/background/background_task_context.h"
#include "application/background/background_work.h"
#include "document/dispatch/document.h"

namespace morvi::application {
namespace {

std::string freshPreviewScope() {
    static std::atomic<std::uint64_t> lastScope{0};
    return "preview-" + std::to_string(++lastScope);
}

}  // namespace

struct FeaturePreviewScheduler::State {
    std::mutex mutex;
    std::optional<FeaturePreviewResult> result;
    std::uint64_t generation = 0;
    BackgroundTaskRequest request;  // fixed at construction
};

FeaturePreviewResult featurePreviewFailure(std::string message) {
    FeaturePreviewResult failure;
    failure.result.succeeded = false;
    failure.result.status = document::CommandStatus::failed;
    failure.result.code = "preview_evaluation_failed";
    failure.result.message = std::move(message);
    return failure;
}

FeaturePreviewScheduler::FeaturePreviewScheduler()
    : FeaturePreviewScheduler(BackgroundTaskRequest{"Evaluating the preview", "feature_preview", {}, true, false, true}) {}

FeaturePreviewScheduler::FeaturePreviewScheduler(BackgroundTaskRequest request) : state_(std::make_shared<State>()) {
    request.scope = freshPreviewScope();
    request.supersede = true;
    state_->request = std::move(request);
}

FeaturePreviewScheduler::~FeaturePreviewScheduler() { cancel(); }

const BackgroundTaskRequest& FeaturePreviewScheduler::request() const { return state_->request; }

void FeaturePreviewScheduler::submit(Evaluation evaluate) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(state_->mutex);
        generation = ++state_->generation;
        state_->result.reset();
    }
    std::function<int(BackgroundTaskContext&)> body = [state = state_, evaluate = std::move(evaluate),
                                                       generation](BackgroundTaskContext& context) {
        const std::stop_token token = context.stopToken;
        FeaturePreviewResult outcome;
        if (!token.stop_requested()) {
            try {
                outcome = evaluate(token);
            } catch (const std::exception& error) {
                outcome = featurePreviewFailure(error.what());
            } catch (...) {
                outcome = featurePreviewFailure("Preview evaluation failed");
            }
        }
        std::lock_guard lock(state->mutex);
        if (!token.stop_requested() && generation == state->generation) state->result = std::move(outcome);
        return 0;
    };
    BackgroundWork::instance().submit<int>(state_->request, std::move(body), {}, {});
}

void FeaturePreviewScheduler::cancel() {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->generation;
        state_->result.reset();
    }
    BackgroundWork::instance().cancelScope(state_->request.scope);
}

std::optional<FeaturePreviewResult> FeaturePreviewScheduler::takeResult() {
    std::lock_guard lock(state_->mutex);
    std::optional<FeaturePreviewResult> taken = std::move(state_->result);
    state_->result.reset();
    return taken;
}

}  // namespace morvi::application
