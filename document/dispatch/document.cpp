#include "document/dispatch/document.h"

#include <stdexcept>
#include <type_traits>
#include <utility>

#include "document/state/document_state.h"

namespace morvi::document {

Document::Document(std::shared_ptr<const DocumentState> head, geometry::IdentifierGenerator identifiers,
                   geometry::IdentifierGenerator executions)
    : identifiers_(identifiers), executions_(executions) {
    if (!head) throw std::invalid_argument("Document head state is required");
    headDisplay_.revision = head->revisionId;
    states_.push_back(std::move(head));
}

Document::~Document() = default;

// A clone keeps everything but the observer and the events.
Document::Document(const Document& other)
    : states_(other.states_),
      headDisplay_(other.headDisplay_),
      identifiers_(other.identifiers_),
      executions_(other.executions_),
      transaction_(other.transaction_),
      changeCounter_(other.changeCounter_) {}

void Document::setEventObserver(EventObserver observer) { observer_ = std::move(observer); }

bool Document::isTargetDocument(const DocumentId& document) const {
    return document.isValid() && document == headState()->documentId;
}

bool Document::isCurrentRevision(const RevisionId& revision) const {
    return revision.isValid() && revision == headState()->revisionId;
}

CommandEvent Document::eventOf(const DocumentCommand& command, const ExecutionId& execution, CommandStatus status,
                               const RevisionId& revision) const {
    CommandEvent event;
    event.command = command.id;
    event.execution = execution;
    event.source = command.source;
    event.status = status;
    event.revision = revision;
    return event;
}

void Document::recordCommandEvent(CommandEvent event) {
    events_.push_back(std::move(event));
    if (observer_) observer_(events_.back());
}

void Document::rejectCommand(DocumentCommandResult& result, const DocumentCommand& command,
                             const ExecutionId& execution, std::string code, std::string message) {
    CommandEvent event = eventOf(command, execution, CommandStatus::rejected, headState()->revisionId);
    event.code = code;
    event.message = message;
    recordCommandEvent(std::move(event));
    result = DocumentCommandResult{};
    result.revision = headState()->revisionId;
    result.code = std::move(code);
    result.message = std::move(message);
}

DocumentCommandResult Document::dispatch(const DocumentCommand& command) {
    const ExecutionId execution = executions_.next<geometry::ExecutionIdTag>();
    DocumentCommandResult result;
    if (!command.id.isValid()) {
        rejectCommand(result, command, execution, "invalid_command_id", "Document command ID must be valid");
        return result;
    }
    return std::visit(
        [&](const auto& record) -> DocumentCommandResult {
            using Record = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<Record, PreviewBodyBooleanCommand>) {
                return previewSolidFeature(command, record, execution);
            } else if constexpr (std::is_same_v<Record, CommitTransactionCommand>) {
                return commitTransaction(command, record.reference, execution);
            } else if constexpr (std::is_same_v<Record, CancelTransactionCommand>) {
                return cancelTransaction(command, record.reference, execution);
            } else if constexpr (std::is_same_v<Record, AppendImportedBrepFeatureCommand>) {
                return appendImportedFeature(command, record, execution);
            } else {
                return beginTransaction(command, record, execution);
            }
        },
        command.kind);
}

DocumentQueryResult Document::query(const DocumentQuery& query) const {
    return std::visit(
        [&](const auto& kind) -> DocumentQueryResult {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, HeadStateQuery>) {
                return DocumentQueryResult(std::in_place_index<0>, headState());
            } else if constexpr (std::is_same_v<Kind, DisplayQuery>) {
                return DocumentQueryResult(std::in_place_index<1>, headDisplay_);
            } else if constexpr (std::is_same_v<Kind, FeatureQuery>) {
                std::optional<FeatureRecord> feature;
                if (const FeatureRecord* found = headState()->findFeature(kind.feature)) feature = *found;
                return DocumentQueryResult(std::in_place_index<2>, std::move(feature));
            } else if constexpr (std::is_same_v<Kind, FeatureDependantsQuery>) {
                std::optional<std::vector<FeatureId>> dependants;
                if (headState()->findFeature(kind.feature) != nullptr) {
                    std::vector<FeatureId> list{kind.feature};
                    for (const FeatureId& dependant : headState()->dependentFeatures(kind.feature)) list.push_back(dependant);
                    dependants = std::move(list);
                }
                return DocumentQueryResult(std::in_place_index<3>, std::move(dependants));
            } else {
                std::optional<ActiveTransactionInfo> info;
                if (transaction_) info = ActiveTransactionInfo{transaction_->id, transaction_->workingState, transaction_->display};
                return DocumentQueryResult(std::in_place_index<kActiveTransactionQueryKind>, std::move(info));
            }
        },
        query);
}

DocumentClone Document::clone() const {
    DocumentClone copy;
    copy.document = std::shared_ptr<Document>(new Document(*this));
    copy.headRevision = headState()->revisionId;
    if (transaction_) {
        copy.transaction = transaction_->id;
        copy.workingRevision = transaction_->workingState->revisionId;
    }
    copy.identifierCounter = identifiers_.nextValue();
    copy.executionCounter = executions_.nextValue();
    return copy;
}

bool Document::adoptBackgroundRebuild(DocumentClone& clone) {
    if (!clone.document || !clone.document->transaction_) return false;
    if (clone.headRevision != headState()->revisionId) return false;
    if (clone.document->headState()->documentId != headState()->documentId) return false;
    if (clone.identifierCounter != identifiers_.nextValue() || clone.executionCounter != executions_.nextValue()) {
        return false;
    }
    const std::optional<ExecutionId> transactionId =
        transaction_ ? std::optional<ExecutionId>(transaction_->id) : std::nullopt;
    const std::optional<RevisionId> workingRevision =
        transaction_ ? std::optional<RevisionId>(transaction_->workingState->revisionId) : std::nullopt;
    if (transactionId != clone.transaction || workingRevision != clone.workingRevision) return false;

    Document& copy = *clone.document;
    transaction_ = std::move(copy.transaction_);
    identifiers_ = copy.identifiers_;
    executions_ = copy.executions_;
    std::vector<CommandEvent> events = std::move(copy.events_);
    for (CommandEvent& event : events) recordCommandEvent(std::move(event));
    clone.document.reset();
    return true;
}

}  // namespace morvi::document
