#pragma once

// Runs one background evaluation at a time for one owner (a preview panel's
// session or the deferred commit) on the process-wide pool and keeps only
// the result of the newest submission. The owner submits, cancels and polls
// from the user-interface thread; nothing is called back.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "application/background/background_task.h"
#include "document/dispatch/document_command.h"
#include "document/records/document_ids.h"

namespace morvi::document {
class Document;
}

namespace morvi::application {

// One evaluation's outcome. The first six fields are what the document's
// clone captured; adoption compares them with the live document.
struct FeaturePreviewResult {
    std::shared_ptr<document::Document> document;
    document::RevisionId headRevision;
    std::optional<document::ExecutionId> transactionId;
    std::optional<document::RevisionId> transactionRevision;
    std::uint64_t entityCounter = 0;
    std::uint64_t executionCounter = 0;
    document::DocumentCommandResult result;
};

class FeaturePreviewScheduler {
public:
    using Evaluation = std::function<FeaturePreviewResult(std::stop_token)>;

    // A preview panel's scheduler: "Evaluating the preview", kind
    // "feature_preview", cancellable and shown on the status line.
    FeaturePreviewScheduler();
    // Takes title, kind and both display flags from `request`; the scope is
    // always a fresh one of this scheduler and supersession always on.
    explicit FeaturePreviewScheduler(BackgroundTaskRequest request);
    // Cancels what is still running; a task that ends later stores nothing.
    ~FeaturePreviewScheduler();
    FeaturePreviewScheduler(const FeaturePreviewScheduler&) = delete;
    FeaturePreviewScheduler& operator=(const FeaturePreviewScheduler&) = delete;

    void submit(Evaluation evaluate);
    void cancel();
    [[nodiscard]] std::optional<FeaturePreviewResult> takeResult();

    [[nodiscard]] const BackgroundTaskRequest& request() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A failure made by the scheduler: status failed, "preview_evaluation_failed".
[[nodiscard]] FeaturePreviewResult featurePreviewFailure(std::string message);

}  // namespace morvi::application
