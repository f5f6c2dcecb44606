#pragma once

// The life of one feature edit in a side panel: begin on a document with no
// open transaction, evaluate every parameter change on a detached copy in the
// background, publish the finished preview into the live document by
// adoption, and end with Commit or Cancel. Every check that a preview still
// belongs to the document's present state is made here; panels only build
// commands and texts. All of it runs on the user-interface thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "application/command_source.h"
#include "document/dispatch/document_command.h"
#include "document/records/document_ids.h"

namespace morvi::document {
class Document;
}
namespace morvi::topology {
struct EvaluationProgress;
}

namespace morvi::application {

class FeaturePreviewScheduler;
struct FeaturePreviewResult;

class FeaturePreviewSession {
public:
    // Seconds on a monotonic clock; the default reads the steady clock.
    using Clock = std::function<double()>;

    // Without background evaluation, previews and commits run on the
    // calling thread.
    explicit FeaturePreviewSession(bool backgroundEvaluation, Clock clock = {});
    virtual ~FeaturePreviewSession();
    FeaturePreviewSession(const FeaturePreviewSession&) = delete;
    FeaturePreviewSession& operator=(const FeaturePreviewSession&) = delete;

    bool beginSession(document::Document& document);
    void adoptRevision(const document::Document& document);
    bool submitPreview(document::Document& document, document::DocumentCommand command);
    // True when something the panel shows has changed.
    bool collectPreview(document::Document& document);
    // Whether a Commit was waiting.
    bool cancelPreview();
    // True when the session has ended.
    bool finishSession(document::Document& document, bool commit, document::CommandId commandId, CommandSource source);
    bool discardPreview(document::Document& document, document::CommandId commandId, CommandSource source);
    [[nodiscard]] std::string progressText() const;

    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] bool previewValid() const { return previewValid_; }
    [[nodiscard]] bool pending() const { return pending_; }
    [[nodiscard]] const document::DocumentId& documentId() const { return documentId_; }
    [[nodiscard]] const document::RevisionId& baseRevision() const { return baseRevision_; }
    [[nodiscard]] const std::optional<document::ExecutionId>& transactionId() const { return transactionId_; }
    [[nodiscard]] const std::optional<document::RevisionId>& previewRevision() const { return previewRevision_; }
    [[nodiscard]] const std::string& status() const { return status_; }
    [[nodiscard]] const std::string& detail() const { return detail_; }
    [[nodiscard]] const std::shared_ptr<topology::EvaluationProgress>& progress() const { return progress_; }
    [[nodiscard]] bool commitPending() const { return commitPending_; }
    [[nodiscard]] bool committed() const { return committed_; }
    [[nodiscard]] bool commitFinished() const { return commitFinished_; }

protected:
    // The main line for a finished evaluation.
    [[nodiscard]] virtual std::string statusText(const document::Document& document,
                                                 const document::DocumentCommandResult& result) const;
    // The technical line for a failed evaluation.
    [[nodiscard]] virtual std::string failureText(const document::DocumentCommandResult& result) const;
    // Sees the evaluated document before the preview is published.
    virtual void acceptPreviewPayload(const document::Document& evaluated, const document::DocumentCommandResult& result);
    virtual void didCommit(document::Document& document);

    bool recordOutcome(document::Document& document, const document::DocumentCommandResult& result);

private:
    void startEvaluation();
    void dropPendingCommit();
    void endSession();
    [[nodiscard]] double secondsSinceStart() const;
    void completeBackgroundCommit(document::Document& document, FeaturePreviewResult& result);
    // Dispatches the commit or cancel of the published transaction; a
    // rejection becomes the status.
    bool endTransaction(document::Document& document, bool commit, document::CommandId commandId, CommandSource source);

    bool backgroundEvaluation_;
    bool active_ = false;
    bool previewValid_ = false;
    bool pending_ = false;
    document::DocumentId documentId_;
    document::RevisionId baseRevision_;
    std::optional<document::ExecutionId> transactionId_;
    std::optional<document::RevisionId> previewRevision_;
    std::string status_;
    std::string detail_;
    std::shared_ptr<topology::EvaluationProgress> progress_;
    double startTime_ = 0.0;
    std::shared_ptr<FeaturePreviewScheduler> scheduler_;
    bool commitPending_ = false;
    bool committed_ = false;
    bool commitFinished_ = false;
    document::CommandId pendingCommandId_;
    CommandSource pendingSource_ = CommandSource::human;
    Clock clock_;
};

}  // namespace morvi::application
