#include "document/dispatch/document.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "document/state/document_state.h"
#include "document/state/state_services.h"

namespace morvi::document {
namespace {

class DocumentDispatchTest : public testing::Test {
protected:
    DocumentDispatchTest() {
        auto head = std::make_shared<DocumentState>();
        head->documentId = DocumentId(5, 1);
        head->revisionId = RevisionId(5, 2);
        document = std::make_unique<Document>(head, geometry::IdentifierGenerator(5, 100),
                                              geometry::IdentifierGenerator(5, 1));
        document->setEventObserver([this](const CommandEvent& event) { observed.push_back(event.status); });
        auto services = std::make_shared<StateServices>(*previousServices);
        services->previewBodyBoolean = [this](DocumentState& working, const PreviewBodyBooleanCommand&) {
            if (!previewFailure.empty()) throw std::runtime_error(previewFailure);
            if (deferLater) working.deferredFeatures.insert(FeatureId(5, 900));
        };
        services->rebuildLaterFeatures = [this](DocumentState&, const DocumentState&) {
            if (!rebuildFailure.empty()) throw std::runtime_error(rebuildFailure);
        };
        installStateServices(std::move(services));
    }
    ~DocumentDispatchTest() override { installStateServices(previousServices); }

    DocumentCommandResult run(DocumentCommandKind kind, std::optional<CommandId> id = {}) {
        return document->dispatch({id ? *id : CommandId(5, ++lastCommand), CommandSource::human, std::move(kind)});
    }
    PreviewBodyBooleanCommand preview() const {
        return {head()->documentId, head()->revisionId, witnessId, witnessRevision, {}, {}};
    }
    // Runs a preview and keeps its witness for the next one.
    DocumentCommandResult previewed() {
        DocumentCommandResult result = run(preview());
        if (result.succeeded) {
            witnessId = result.transaction;
            witnessRevision = openTransaction()->workingState->revisionId;
        }
        return result;
    }
    std::optional<ActiveTransactionInfo> openTransaction() const {
        return std::get<kActiveTransactionQueryKind>(document->query(ActiveTransactionQuery{}));
    }
    TransactionReference reference() const {
        return {head()->revisionId, openTransaction() ? openTransaction()->transaction : ExecutionId{}, head()->documentId};
    }
    const std::shared_ptr<const DocumentState>& head() const { return document->headState(); }

    const std::shared_ptr<const StateServices> previousServices = stateServices();
    std::unique_ptr<Document> document;
    std::vector<CommandStatus> observed;
    std::string previewFailure;
    std::string rebuildFailure;
    bool deferLater = false;
    std::optional<ExecutionId> witnessId;
    std::optional<RevisionId> witnessRevision;
    std::uint64_t lastCommand = 0;
};

TEST_F(DocumentDispatchTest, APreviewOpensATransactionThatCommitPublishes) {
    const RevisionId base = head()->revisionId;
    const DocumentCommandResult result = previewed();
    ASSERT_TRUE(result.succeeded) << result.message;
    EXPECT_EQ(result.status, CommandStatus::previewed);
    EXPECT_EQ(result.code, "body_boolean_preview");
    EXPECT_EQ(result.message, "Body Boolean preview ready");
    EXPECT_EQ(result.revision, base) << "the head is unchanged";
    EXPECT_NE(openTransaction()->workingState->revisionId, base);

    // A second preview with the witness keeps the transaction's identity.
    const DocumentCommandResult again = previewed();
    ASSERT_TRUE(again.succeeded);
    EXPECT_EQ(again.transaction, result.transaction);

    const DocumentCommandResult committed = run(CommitTransactionCommand{reference()});
    ASSERT_TRUE(committed.succeeded) << committed.message;
    EXPECT_EQ(committed.status, CommandStatus::committed);
    EXPECT_EQ(head()->revisionId, *witnessRevision);
    EXPECT_EQ(document->headDisplay().revision, head()->revisionId);
    EXPECT_EQ(document->states().size(), 2u);
    EXPECT_EQ(document->changeCounter(), 1u);
    EXPECT_FALSE(openTransaction());
    EXPECT_EQ(observed.back(), CommandStatus::committed);
}

TEST_F(DocumentDispatchTest, RejectionsChangeNothingAndAreRecorded) {
    ASSERT_TRUE(previewed().succeeded);
    const TransactionReference good = reference();
    struct Case {
        const char* name;
        DocumentCommandKind kind;
        std::optional<CommandId> id;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"zero command id", CommitTransactionCommand{good}, CommandId(0, 3), "invalid_command_id", "Document command ID must be valid"},
        {"other document", CommitTransactionCommand{{good.baseRevision, good.transaction, DocumentId(6, 1)}}, {},
         "document_not_found", "Document command targets another document"},
        {"stale head", CancelTransactionCommand{{RevisionId(5, 99), good.transaction, good.document}}, {}, "stale_revision",
         "Document revision precondition is stale"},
        {"other transaction", CancelTransactionCommand{{good.baseRevision, ExecutionId(5, 77), good.document}}, {},
         "transaction_not_found", "Document transaction is not active"},
        {"begin while open", BeginTransactionCommand{good.document, good.baseRevision}, {}, "transaction_active",
         "A document transaction is already active"},
        {"begin elsewhere", BeginTransactionCommand{DocumentId(6, 1), good.baseRevision}, {}, "document_not_found",
         "Selection targets another document"},
        {"unpaired witness", PreviewBodyBooleanCommand{good.document, good.baseRevision, good.transaction, {}, {}, {}}, {},
         "invalid_preview_witness", "Preview identity and revision must be paired"},
        {"no witness while open", PreviewBodyBooleanCommand{good.document, good.baseRevision, {}, {}, {}, {}}, {},
         "transaction_mismatch", "Complete the other operation or refresh the feature preview"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t executions = document->executionCounter();
        const std::size_t events = document->events().size();
        const DocumentCommandResult result = run(c.kind, c.id);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.status, CommandStatus::rejected);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.revision, good.baseRevision);
        EXPECT_EQ(document->executionCounter(), executions + 1) << "a rejection still draws an execution identity";
        ASSERT_EQ(document->events().size(), events + 1);
        EXPECT_EQ(document->events().back().code, c.code);
    }
    EXPECT_EQ(openTransaction()->transaction, good.transaction) << "the transaction survived";

    previewFailure = "union_budget: too much";
    const DocumentCommandResult failed = previewed();
    EXPECT_EQ(failed.code, "body_boolean_invalid");
    EXPECT_EQ(failed.message, "union_budget: too much");
}

TEST_F(DocumentDispatchTest, CommitAfterTheHeadMovedIsStale) {
    const auto begun = run(BeginTransactionCommand{head()->documentId, head()->revisionId});
    ASSERT_TRUE(begun.succeeded);
    const TransactionReference old = reference();
    ASSERT_TRUE(run(CommitTransactionCommand{old}).succeeded);
    const auto second = run(BeginTransactionCommand{head()->documentId, head()->revisionId});
    ASSERT_TRUE(second.succeeded);
    const auto fresh = run(CommitTransactionCommand{{head()->revisionId, second.transaction, head()->documentId}});
    EXPECT_TRUE(fresh.succeeded) << "its own reference commits";
    EXPECT_EQ(run(CommitTransactionCommand{old}).code, "stale_revision");
}

TEST_F(DocumentDispatchTest, AdoptionTakesACloneOnlyWhenNothingMovedOn) {
    ASSERT_TRUE(previewed().succeeded);
    deferLater = true;
    ASSERT_TRUE(previewed().succeeded);
    ASSERT_TRUE(document->previewRebuildPending());

    DocumentClone clone = document->clone();
    EXPECT_EQ(clone.transaction, witnessId);
    EXPECT_EQ(clone.workingRevision, witnessRevision);
    ASSERT_TRUE(clone.document->finishPreviewTransaction().succeeded);
    EXPECT_TRUE(document->previewRebuildPending()) << "the clone is detached";
    observed.clear();
    ASSERT_TRUE(document->adoptBackgroundRebuild(clone));
    EXPECT_FALSE(clone.document) << "the clone is released";
    EXPECT_FALSE(document->previewRebuildPending());

    DocumentClone stale = document->clone();
    run(BeginTransactionCommand{DocumentId(6, 1), head()->revisionId});  // rejected, but draws an identity
    EXPECT_FALSE(document->adoptBackgroundRebuild(stale));
    EXPECT_TRUE(stale.document) << "a refused clone is left to its owner";

    DocumentClone none;
    EXPECT_FALSE(document->adoptBackgroundRebuild(none));

    const auto committed = run(CommitTransactionCommand{reference()});
    ASSERT_TRUE(committed.succeeded);
    EXPECT_TRUE(head()->deferredFeatures.empty()) << "the adopted rebuild was published";
}

TEST_F(DocumentDispatchTest, AFailedRebuildBlocksTheCommit) {
    EXPECT_EQ(document->finishPreviewTransaction().code, "transaction_not_found");
    deferLater = true;
    ASSERT_TRUE(previewed().succeeded);
    rebuildFailure = "display broke";
    const DocumentCommandResult finished = document->finishPreviewTransaction();
    EXPECT_EQ(finished.status, CommandStatus::failed);
    EXPECT_EQ(finished.code, "display_derivation_failed");
    EXPECT_EQ(finished.message, "display broke");
    rebuildFailure.clear();
    const DocumentCommandResult commit = run(CommitTransactionCommand{reference()});
    EXPECT_EQ(commit.status, CommandStatus::failed);
    EXPECT_EQ(commit.code, "display_derivation_failed");
    EXPECT_EQ(commit.message, "display broke");
    EXPECT_TRUE(openTransaction()) << "a failed commit keeps the transaction";
}

}  // namespace
}  // namespace morvi::document
