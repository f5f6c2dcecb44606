#include "application/previews/deferred_commit.h"

#include <optional>

#include "application/background/background_task.h"
#include "application/previews/feature_preview_scheduler.h"
#include "application/previews/preview_evaluation.h"
#include "document/dispatch/document.h"

namespace morvi::application {

DeferredCommit::DeferredCommit()
    : scheduler_(std::make_shared<FeaturePreviewScheduler>(
          BackgroundTaskRequest{"Rebuilding the later features", "deferred_commit", {}, false, true, true})) {}

DeferredCommit::~DeferredCommit() = default;

bool DeferredCommit::start(document::Document& live) {
    if (running_ || !live.previewRebuildPending()) return false;
    message_.clear();
    // No progress cell of its own: the rebuild's stages show in the task's.
    scheduler_->submit(clonedCommitRebuild(live, nullptr));
    running_ = true;
    return true;
}

DeferredCommit::Collected DeferredCommit::collect(document::Document& live) {
    if (!running_) return {};
    std::optional<FeaturePreviewResult> result = scheduler_->takeResult();
    if (!result) return {};
    running_ = false;
    if (!result->result.succeeded) {
        message_ = result->result.message;
        return {false, true};
    }
    if (adoptPreviewResult(live, *result)) return {true, true};
    message_ = "The document changed while committing.";
    return {false, true};
}

}  // namespace morvi::application
