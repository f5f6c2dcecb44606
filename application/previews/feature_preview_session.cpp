#include "application/previews/feature_preview_session.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

#include "application/background/background_status_text.h"
#include "application/background/background_task_context.h"
#include "application/previews/evaluation_failure_text.h"
#include "application/previews/feature_preview_scheduler.h"
#include "application/previews/preview_evaluation.h"
#include "document/dispatch/document.h"
#include "document/state/document_state.h"
#include "geometry/kernel/evaluation_progress.h"

namespace morvi::application {
namespace {

FeaturePreviewSession::Clock steadySeconds() {
    return [] {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double>(since).count();
    };
}

std::optional<document::ActiveTransactionInfo> activeTransactionOf(const document::Document& document) {
    return std::get<document::kActiveTransactionQueryKind>(document.query(document::ActiveTransactionQuery{}));
}

document::DocumentCommand endTransactionCommand(bool commit, document::CommandId commandId, CommandSource source,
                                                const document::TransactionReference& reference) {
    document::DocumentCommand command;
    command.id = commandId;
    command.source = source;
    if (commit) {
        command.kind = document::CommitTransactionCommand{reference};
    } else {
        command.kind = document::CancelTransactionCommand{reference};
    }
    return command;
}

}  // namespace

FeaturePreviewSession::FeaturePreviewSession(bool backgroundEvaluation, Clock clock)
    : backgroundEvaluation_(backgroundEvaluation), clock_(clock ? std::move(clock) : steadySeconds()) {}

FeaturePreviewSession::~FeaturePreviewSession() = default;

std::string FeaturePreviewSession::statusText(const document::Document&,
                                              const document::DocumentCommandResult& result) const {
    if (result.succeeded) return "Preview ready.";
    return friendlyEvaluationError(result.message).summary;
}

std::string FeaturePreviewSession::failureText(const document::DocumentCommandResult& result) const {
    return evaluationFailureText(result.message);
}

void FeaturePreviewSession::acceptPreviewPayload(const document::Document&, const document::DocumentCommandResult&) {}

void FeaturePreviewSession::didCommit(document::Document&) {}

double FeaturePreviewSession::secondsSinceStart() const { return clock_() - startTime_; }

void FeaturePreviewSession::startEvaluation() {
    progress_ = std::make_shared<topology::EvaluationProgress>();
    startTime_ = clock_();
}

void FeaturePreviewSession::dropPendingCommit() {
    if (!commitPending_) return;
    commitPending_ = false;
    committed_ = false;
    commitFinished_ = true;
}

void FeaturePreviewSession::endSession() {
    active_ = false;
    previewValid_ = false;
    transactionId_.reset();
    previewRevision_.reset();
}

bool FeaturePreviewSession::beginSession(document::Document& document) {
    if (active_ || document.hasActiveTransaction()) return false;
    documentId_ = document.headState()->documentId;
    baseRevision_ = document.headState()->revisionId;
    transactionId_.reset();
    previewRevision_.reset();
    active_ = true;
    previewValid_ = false;
    pending_ = false;
    // The previous scheduler's destruction cancels whatever it still ran.
    if (backgroundEvaluation_) scheduler_ = std::make_shared<FeaturePreviewScheduler>();
    return true;
}

void FeaturePreviewSession::adoptRevision(const document::Document& document) {
    if (!active_ || document.hasActiveTransaction()) return;
    if (document.headState()->documentId != documentId_) return;
    baseRevision_ = document.headState()->revisionId;
    transactionId_.reset();
    previewRevision_.reset();
}

bool FeaturePreviewSession::submitPreview(document::Document& document, document::DocumentCommand command) {
    if (!active_) return false;
    cancelPreview();
    detail_.clear();
    startEvaluation();
    if (scheduler_) {
        scheduler_->submit(clonedCommandEvaluation(document, std::move(command), progress_));
        pending_ = true;
        status_ = progressText();
        return true;
    }
    document::DocumentCommandResult result;
    {
        ProgressCellScope cell(progress_.get());
        result = document.dispatch(command);
    }
    acceptPreviewPayload(document, result);
    return recordOutcome(document, result);
}

bool FeaturePreviewSession::collectPreview(document::Document& document) {
    if (!active_ || !pending_ || !scheduler_) return false;
    if (document.headState()->documentId != documentId_ || document.headState()->revisionId != baseRevision_) {
        cancelPreview();
        status_ = "Document changed. Refresh the feature editor.";
        return true;
    }
    std::optional<FeaturePreviewResult> result = scheduler_->takeResult();
    if (!result) {
        std::string line = progressText();
        if (line == status_) return false;
        status_ = std::move(line);
        return true;
    }
    pending_ = false;
    if (commitPending_) {
        commitPending_ = false;
        completeBackgroundCommit(document, *result);
        return true;
    }
    if (result->document) acceptPreviewPayload(*result->document, result->result);
    if (!result->result.succeeded || adoptPreviewResult(document, *result)) {
        recordOutcome(document, result->result);
    } else {
        previewValid_ = false;
        status_ = "Preview became obsolete. Update the parameters to retry.";
    }
    return true;
}

void FeaturePreviewSession::completeBackgroundCommit(document::Document& document, FeaturePreviewResult& result) {
    if (!result.result.succeeded) {
        status_ = "Commit failed: " + friendlyEvaluationError(result.result.message).summary;
        detail_ = failureText(result.result);
        committed_ = false;
        commitFinished_ = true;
        return;
    }
    if (!adoptPreviewResult(document, result)) {
        status_ = "The document changed while committing. Commit again.";
        committed_ = false;
        commitFinished_ = true;
        return;
    }
    // The rebuild is now the transaction's, so this commit is synchronous.
    committed_ = finishSession(document, true, pendingCommandId_, pendingSource_);
    commitFinished_ = true;
}

bool FeaturePreviewSession::recordOutcome(document::Document& document, const document::DocumentCommandResult& result) {
    previewValid_ = false;
    status_ = statusText(document, result);
    const std::string seconds = oneDecimalSecondsText(secondsSinceStart());
    if (result.succeeded) {
        detail_ = "Evaluated in " + seconds + ".";
        const auto transaction = activeTransactionOf(document);
        if (transaction && transaction->transaction == result.transaction) {
            transactionId_ = transaction->transaction;
            previewRevision_ = transaction->workingState->revisionId;
            previewValid_ = true;
            return true;
        }
        status_ = "Preview publication is unavailable. Update the parameters to retry.";
        return false;
    }
    std::string text = failureText(result);
    text += text.empty() ? "Failed while " : " - failed while ";
    text += evaluationStageName(progress_ ? progress_->stage.load(std::memory_order_relaxed) : 0);
    text += " after " + seconds + ".";
    detail_ = std::move(text);
    return false;
}

std::string FeaturePreviewSession::progressText() const {
    std::string text = commitPending_ ? "Committing: rebuilding the later features, " : "Evaluating: ";
    text += evaluationStageName(progress_ ? progress_->stage.load(std::memory_order_relaxed) : 0);
    if (progress_) {
        const std::uint32_t total = progress_->total.load(std::memory_order_relaxed);
        const std::uint32_t completed = progress_->completed.load(std::memory_order_relaxed);
        if (total != 0) text += " " + std::to_string(std::min(completed, total)) + " of " + std::to_string(total);
    }
    return text + " - " + oneDecimalSecondsText(secondsSinceStart());
}

bool FeaturePreviewSession::cancelPreview() {
    if (scheduler_) scheduler_->cancel();
    previewValid_ = false;
    pending_ = false;
    const bool wasPending = commitPending_;
    dropPendingCommit();
    return wasPending;
}

bool FeaturePreviewSession::finishSession(document::Document& document, bool commit, document::CommandId commandId,
                                          CommandSource source) {
    if (!active_) return false;
    if (commit) {
        if (commitPending_) return false;
        if (!previewValid_) {
            status_ = "Wait for a valid preview before Commit.";
            return false;
        }
    }
    if (scheduler_) scheduler_->cancel();
    pending_ = false;
    dropPendingCommit();

    if (transactionId_) {
        const auto transaction = activeTransactionOf(document);
        if (!transaction || transaction->transaction != *transactionId_) {
            previewValid_ = false;
            if (!commit) {
                endSession();
                return true;
            }
            status_ = "The preview is no longer active. Refresh the feature editor.";
            return false;
        }
        if (commit && (!previewRevision_ || transaction->workingState->revisionId != *previewRevision_)) {
            previewValid_ = false;
            status_ = "The preview changed. Reopen the feature editor before Commit.";
            return false;
        }
    }
    if (commit && !transactionId_) {
        endSession();
        return true;
    }
    if (commit && scheduler_ && document.previewRebuildPending()) {
        startEvaluation();
        scheduler_->submit(clonedCommitRebuild(document, progress_));
        pending_ = true;
        commitPending_ = true;
        pendingCommandId_ = commandId;
        pendingSource_ = source;
        detail_.clear();
        status_ = progressText();
        return false;
    }
    if (transactionId_) {
        if (!endTransaction(document, commit, commandId, source)) return false;
        if (commit) didCommit(document);
    }
    endSession();
    return true;
}

bool FeaturePreviewSession::endTransaction(document::Document& document, bool commit, document::CommandId commandId,
                                           CommandSource source) {
    const document::TransactionReference reference{baseRevision_, *transactionId_, documentId_};
    const document::DocumentCommandResult result =
        document.dispatch(endTransactionCommand(commit, commandId, source, reference));
    if (!result.succeeded) status_ = result.message;
    return result.succeeded;
}

bool FeaturePreviewSession::discardPreview(document::Document& document, document::CommandId commandId,
                                           CommandSource source) {
    if (!active_) return false;
    cancelPreview();
    detail_.clear();
    if (transactionId_) {
        const auto transaction = activeTransactionOf(document);
        if (transaction && transaction->transaction == *transactionId_ &&
            !endTransaction(document, false, commandId, source)) {
            return false;
        }
    }
    transactionId_.reset();
    previewRevision_.reset();
    return true;
}

}  // namespace morvi::application
