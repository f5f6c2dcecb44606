#include <exception>
#include <utility>

#include "document/dispatch/document.h"
#include "document/state/document_state.h"
#include "document/state/state_services.h"

namespace morvi::document {
namespace {

constexpr std::uint16_t kBodyBooleanPreviewKind = 19;

}  // namespace

// The body Boolean preview: evaluates the feature on a working copy of the
// head state and keeps it in the document's open transaction, replacing the
// transaction of the same panel. The evaluation itself is a service of
// feature regeneration.
DocumentCommandResult Document::previewSolidFeature(const DocumentCommand& command,
                                                    const PreviewBodyBooleanCommand& preview,
                                                    const ExecutionId& execution) {
    DocumentCommandResult result;
    if (!isTargetDocument(preview.document)) {
        rejectCommand(result, command, execution, "document_not_found", "Body Boolean targets another document");
        return result;
    }
    if (!isCurrentRevision(preview.expectedRevision)) {
        rejectCommand(result, command, execution, "stale_revision", "Body Boolean revision is stale");
        return result;
    }
    if (preview.previewId.has_value() != preview.previewRevision.has_value()) {
        rejectCommand(result, command, execution, "invalid_preview_witness",
                      "Preview identity and revision must be paired");
        return result;
    }
    const bool witnessMatches = transaction_ && preview.previewId && *preview.previewId == transaction_->id &&
                                transaction_->previewKind == kBodyBooleanPreviewKind &&
                                *preview.previewRevision == transaction_->workingState->revisionId;
    if ((transaction_ && !witnessMatches) || (!transaction_ && preview.previewId)) {
        rejectCommand(result, command, execution, "transaction_mismatch",
                      "Complete the other operation or refresh the feature preview");
        return result;
    }

    try {
        geometry::IdentifierGenerator identifiers = identifiers_;
        geometry::IdentifierGenerator executions = executions_;
        auto working = std::make_shared<DocumentState>(*headState());
        requireService(stateServices()->previewBodyBoolean, "Body Boolean preview")(*working, preview);
        working->revisionId = identifiers.next<geometry::RevisionIdTag>();

        DocumentTransaction opened;
        opened.id = transaction_ ? transaction_->id : executions.next<geometry::ExecutionIdTag>();
        opened.baseRevision = headState()->revisionId;
        opened.display = DocumentDisplay{working->revisionId};
        if (preview.editTarget) opened.features.push_back(*preview.editTarget);
        opened.changed = true;
        opened.needsRebuild = !working->deferredFeatures.empty();
        opened.previewKind = kBodyBooleanPreviewKind;
        opened.edit = preview.editTarget.has_value();
        opened.workingState = std::move(working);
        transaction_ = std::move(opened);
        identifiers_ = identifiers;
        executions_ = executions;
    } catch (const std::exception& error) {
        rejectCommand(result, command, execution, "body_boolean_invalid", error.what());
        return result;
    }

    CommandEvent event = eventOf(command, execution, CommandStatus::previewed, transaction_->workingState->revisionId);
    event.features = transaction_->features;
    recordCommandEvent(std::move(event));
    result.succeeded = true;
    result.status = CommandStatus::previewed;
    result.revision = headState()->revisionId;
    result.transaction = transaction_->id;
    result.code = "body_boolean_preview";
    result.message = "Body Boolean preview ready";
    return result;
}

}  // namespace morvi::document
