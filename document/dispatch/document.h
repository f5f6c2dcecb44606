#pragma once

// A document: its states (the last is the head), the open transaction, the
// identity generators and the event list. Every change goes through
// `dispatch`; every read through `query`. Long previews run on a detached
// clone in the background and come back through `adoptBackgroundRebuild`.
//
// Only what the preview machinery needs is built yet: the body Boolean
// preview, begin, commit and cancel, the first five queries, the clone and
// the adoption. History, undo and the display builder are not attached.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "document/dispatch/document_command.h"
#include "document/dispatch/document_display.h"
#include "document/dispatch/document_query.h"
#include "document/dispatch/document_transaction.h"
#include "document/state/document_state_fwd.h"
#include "geometry/ids/identifier_generator.h"

namespace morvi::document {

class Document {
public:
    using EventObserver = std::function<void(const CommandEvent&)>;

    // `head` must carry its document and revision identities; new revisions
    // and entities come from `identifiers`, transactions and executions from
    // `executions`.
    Document(std::shared_ptr<const DocumentState> head, geometry::IdentifierGenerator identifiers,
             geometry::IdentifierGenerator executions);
    ~Document();
    Document& operator=(const Document&) = delete;

    DocumentCommandResult dispatch(const DocumentCommand& command);
    [[nodiscard]] DocumentQueryResult query(const DocumentQuery& query) const;

    // A complete copy without observer, history or events, for a worker.
    [[nodiscard]] DocumentClone clone() const;
    // Takes over the clone's transaction when nothing moved on in this
    // document since the clone was made; releases the clone's document.
    bool adoptBackgroundRebuild(DocumentClone& clone);
    // A transaction is open that waits for its later features and has no
    // rebuild for its present working state.
    [[nodiscard]] bool previewRebuildPending() const;
    // Rebuilds the open transaction's later features into its commit state
    // and records the outcome in the transaction.
    DocumentCommandResult finishPreviewTransaction();

    [[nodiscard]] const std::shared_ptr<const DocumentState>& headState() const { return states_.back(); }
    [[nodiscard]] const DocumentDisplay& headDisplay() const { return headDisplay_; }
    [[nodiscard]] const std::vector<std::shared_ptr<const DocumentState>>& states() const { return states_; }
    [[nodiscard]] bool hasActiveTransaction() const { return transaction_.has_value(); }
    [[nodiscard]] const std::vector<CommandEvent>& events() const { return events_; }
    void setEventObserver(EventObserver observer);
    [[nodiscard]] std::uint64_t changeCounter() const { return changeCounter_; }
    [[nodiscard]] std::uint64_t identifierCounter() const { return identifiers_.nextValue(); }
    [[nodiscard]] std::uint64_t executionCounter() const { return executions_.nextValue(); }

private:
    Document(const Document&);

    [[nodiscard]] bool isTargetDocument(const DocumentId& document) const;
    [[nodiscard]] bool isCurrentRevision(const RevisionId& revision) const;
    void rejectCommand(DocumentCommandResult& result, const DocumentCommand& command, const ExecutionId& execution,
                       std::string code, std::string message);
    void recordCommandEvent(CommandEvent event);
    CommandEvent eventOf(const DocumentCommand& command, const ExecutionId& execution, CommandStatus status,
                         const RevisionId& revision) const;

    // The checks commit and cancel share: the document, the head revision and
    // the open transaction the reference names.
    bool rejectsEndOfTransaction(DocumentCommandResult& result, const DocumentCommand& command,
                                 const TransactionReference& reference, const ExecutionId& execution);
    DocumentCommandResult previewSolidFeature(const DocumentCommand& command, const PreviewBodyBooleanCommand& preview,
                                              const ExecutionId& execution);
    // Refuses while a transaction is open, for another document, a stale
    // revision, a payload that breaks a rule or a feature the document's
    // type does not take; otherwise appends the feature and commits.
    DocumentCommandResult appendImportedFeature(const DocumentCommand& command,
                                                const AppendImportedBrepFeatureCommand& append,
                                                const ExecutionId& execution);
    DocumentCommandResult beginTransaction(const DocumentCommand& command, const BeginTransactionCommand& begin,
                                           const ExecutionId& execution);
    DocumentCommandResult commitTransaction(const DocumentCommand& command, const TransactionReference& reference,
                                            const ExecutionId& execution);
    DocumentCommandResult cancelTransaction(const DocumentCommand& command, const TransactionReference& reference,
                                            const ExecutionId& execution);
    // The working state with its later features rebuilt, and its display.
    [[nodiscard]] std::pair<std::shared_ptr<const DocumentState>, DocumentDisplay> transactionStateForCommit() const;

    std::vector<std::shared_ptr<const DocumentState>> states_;
    DocumentDisplay headDisplay_;
    geometry::IdentifierGenerator identifiers_;
    geometry::IdentifierGenerator executions_;
    std::optional<DocumentTransaction> transaction_;
    std::vector<CommandEvent> events_;
    EventObserver observer_;
    std::uint64_t changeCounter_ = 0;
};

}  // namespace morvi::document
