#include "document/dispatch/document.h"

#include <exception>
#include <tuple>
#include <utility>

#include "document/state/document_state.h"
#include "document/state/state_services.h"

namespace morvi::document {
namespace {

constexpr const char* kOtherDocument = "Document command targets another document";
constexpr const char* kStaleRevision = "Document revision precondition is stale";
constexpr const char* kNoTransaction = "Document transaction is not active";

}  // namespace

DocumentCommandResult Document::beginTransaction(const DocumentCommand& command, const BeginTransactionCommand& begin,
                                                 const ExecutionId& execution) {
    DocumentCommandResult result;
    if (!isTargetDocument(begin.document)) {
        rejectCommand(result, command, execution, "document_not_found", "Selection targets another document");
        return result;
    }
    if (!isCurrentRevision(begin.expectedRevision)) {
        rejectCommand(result, command, execution, "stale_revision", kStaleRevision);
        return result;
    }
    if (transaction_) {
        rejectCommand(result, command, execution, "transaction_active", "A document transaction is already active");
        return result;
    }
    const RevisionId head = headState()->revisionId;
    recordCommandEvent(eventOf(command, execution, CommandStatus::accepted, head));
    auto working = std::make_shared<DocumentState>(*headState());
    working->revisionId = identifiers_.next<geometry::RevisionIdTag>();
    working->selection.clear();
    working->selectedAnnotations.clear();

    DocumentTransaction opened;
    opened.id = executions_.next<geometry::ExecutionIdTag>();
    opened.baseRevision = head;
    opened.display = DocumentDisplay{working->revisionId};
    opened.workingState = std::move(working);
    transaction_ = std::move(opened);
    recordCommandEvent(eventOf(command, execution, CommandStatus::previewed, transaction_->workingState->revisionId));

    result.succeeded = true;
    result.status = CommandStatus::previewed;
    result.revision = head;
    result.transaction = transaction_->id;
    return result;
}

bool Document::rejectsEndOfTransaction(DocumentCommandResult& result, const DocumentCommand& command,
                                       const TransactionReference& reference, const ExecutionId& execution) {
    if (!isTargetDocument(reference.document)) {
        rejectCommand(result, command, execution, "document_not_found", kOtherDocument);
        return true;
    }
    if (!isCurrentRevision(reference.baseRevision)) {
        rejectCommand(result, command, execution, "stale_revision", kStaleRevision);
        return true;
    }
    if (!transaction_ || transaction_->id != reference.transaction) {
        rejectCommand(result, command, execution, "transaction_not_found", kNoTransaction);
        return true;
    }
    return false;
}

DocumentCommandResult Document::cancelTransaction(const DocumentCommand& command, const TransactionReference& reference,
                                                  const ExecutionId& execution) {
    DocumentCommandResult result;
    if (rejectsEndOfTransaction(result, command, reference, execution)) return result;
    const RevisionId head = headState()->revisionId;
    CommandEvent accepted = eventOf(command, execution, CommandStatus::accepted, head);
    accepted.features = transaction_->features;
    accepted.bodies = transaction_->bodies;
    recordCommandEvent(accepted);
    transaction_.reset();
    accepted.status = CommandStatus::cancelled;
    recordCommandEvent(std::move(accepted));

    result.succeeded = true;
    result.status = CommandStatus::cancelled;
    result.revision = head;
    return result;
}

DocumentCommandResult Document::commitTransaction(const DocumentCommand& command, const TransactionReference& reference,
                                                  const ExecutionId& execution) {
    DocumentCommandResult result;
    if (rejectsEndOfTransaction(result, command, reference, execution)) return result;
    if (transaction_->baseRevision != reference.baseRevision) {
        rejectCommand(result, command, execution, "stale_transaction",
                      "Document transaction no longer matches its base revision");
        return result;
    }
    const RevisionId head = headState()->revisionId;
    CommandEvent step = eventOf(command, execution, CommandStatus::accepted, head);
    step.features = transaction_->features;
    step.bodies = transaction_->bodies;
    recordCommandEvent(step);
    step.status = CommandStatus::committing;
    recordCommandEvent(step);

    auto fail = [&](std::string code, std::string message, bool namesTransaction) {
        step.status = CommandStatus::failed;
        step.code = code;
        step.message = message;
        recordCommandEvent(step);
        result.succeeded = false;
        result.status = CommandStatus::failed;
        result.revision = head;
        result.transaction = namesTransaction ? transaction_->id : ExecutionId{};
        result.code = std::move(code);
        result.message = std::move(message);
        return result;
    };

    std::shared_ptr<const DocumentState> published = transaction_->workingState;
    DocumentDisplay display = transaction_->display;
    if (transaction_->needsRebuild) {
        const auto& rebuild = transaction_->rebuild;
        if (rebuild && rebuild->revision == transaction_->workingState->revisionId) {
            if (!rebuild->code.empty()) return fail("display_derivation_failed", rebuild->message, true);
            published = rebuild->state;
            display = rebuild->display;
        } else {
            try {
                std::tie(published, display) = transactionStateForCommit();
            } catch (const std::exception& error) {
                return fail("display_derivation_failed", error.what(), false);
            }
        }
    }
    display.revision = published->revisionId;

    states_.push_back(std::move(published));
    headDisplay_ = display;
    if (transaction_->changed) ++changeCounter_;
    step.features = transaction_->features;
    step.bodies = transaction_->bodies;
    transaction_.reset();
    step.status = CommandStatus::committed;
    step.revision = headState()->revisionId;
    recordCommandEvent(std::move(step));

    result.succeeded = true;
    result.status = CommandStatus::committed;
    result.revision = headState()->revisionId;
    return result;
}

std::pair<std::shared_ptr<const DocumentState>, DocumentDisplay> Document::transactionStateForCommit() const {
    auto rebuilt = std::make_shared<DocumentState>(*transaction_->workingState);
    requireService(stateServices()->rebuildLaterFeatures, "Later feature rebuild")(*rebuilt, *headState());
    rebuilt->deferralBoundary.reset();
    rebuilt->deferredFeatures.clear();
    DocumentDisplay display{rebuilt->revisionId};
    return {std::move(rebuilt), display};
}

bool Document::previewRebuildPending() const {
    if (!transaction_ || !transaction_->needsRebuild) return false;
    const auto& rebuild = transaction_->rebuild;
    return !rebuild || rebuild->revision != transaction_->workingState->revisionId;
}

DocumentCommandResult Document::finishPreviewTransaction() {
    DocumentCommandResult result;
    result.revision = headState()->revisionId;
    if (!transaction_) {
        result.code = "transaction_not_found";
        result.message = kNoTransaction;
        return result;
    }
    if (previewRebuildPending()) {
        PreviewRebuild rebuild;
        rebuild.revision = transaction_->workingState->revisionId;
        rebuild.state = transaction_->workingState;
        rebuild.display = transaction_->display;
        try {
            std::tie(rebuild.state, rebuild.display) = transactionStateForCommit();
        } catch (const std::exception& error) {
            rebuild.code = "display_derivation_failed";
            rebuild.message = error.what();
        }
        transaction_->rebuild = std::move(rebuild);
    }
    result.transaction = transaction_->id;
    if (!transaction_->rebuild || transaction_->rebuild->code.empty()) {
        result.succeeded = true;
        result.status = CommandStatus::previewed;
        return result;
    }
    result.status = CommandStatus::failed;
    result.code = transaction_->rebuild->code;
    result.message = transaction_->rebuild->message;
    return result;
}

}  // namespace morvi::document
