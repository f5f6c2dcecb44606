#include "application/previews/feature_preview_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/application/previews/preview_document_fixture.h"

namespace morvi::application {
namespace {

using test::previewDefers;
using test::previewFailsOnFaces;
using test::previewFailsSilently;
using test::previewHeld;
using test::previewSucceeds;

class SessionTest : public test::PreviewDocumentTest {
protected:
    test::ManualClock clock;
    FeaturePreviewSession session{true, clock.function()};

    // Submits, lets the evaluation end and collects it.
    void previewAndCollect(std::uint32_t script) {
        ASSERT_TRUE(session.submitPreview(*document, command(script)));
        waitForIdlePool();
        ASSERT_TRUE(session.collectPreview(*document));
    }
    // The panel's next preview command carries the session's witness.
    document::DocumentCommand command(std::uint32_t script) {
        return previewCommand(script, session.transactionId(), session.previewRevision());
    }
    bool commit() { return session.finishSession(*document, true, nextCommandId(), CommandSource::human); }
};

TEST_F(SessionTest, APreviewIsEvaluatedOnACopyAndPublishedByAdoption) {
    ASSERT_TRUE(session.beginSession(*document));
    ASSERT_TRUE(session.submitPreview(*document, command(previewSucceeds)));
    EXPECT_TRUE(session.pending());
    EXPECT_EQ(session.status(), "Evaluating: starting - 0.0 s");
    waitForIdlePool();
    EXPECT_FALSE(document->hasActiveTransaction()) << "the live document changes only on collection";
    clock.set(0.25);
    ASSERT_TRUE(session.collectPreview(*document));
    EXPECT_EQ(session.status(), "Preview ready.");
    EXPECT_EQ(session.detail(), "Evaluated in 0.2 s.");
    EXPECT_TRUE(session.previewValid());
    ASSERT_TRUE(document->hasActiveTransaction());
    const auto transaction = std::get<document::kActiveTransactionQueryKind>(document->query(document::ActiveTransactionQuery{}));
    EXPECT_EQ(session.transactionId(), transaction->transaction);
    EXPECT_EQ(session.previewRevision(), transaction->workingState->revisionId);
    EXPECT_FALSE(session.collectPreview(*document)) << "nothing pending";

    const auto head = document->headState()->revisionId;
    EXPECT_TRUE(commit());
    EXPECT_FALSE(session.active());
    EXPECT_NE(document->headState()->revisionId, head);
    EXPECT_FALSE(document->hasActiveTransaction());
}

TEST_F(SessionTest, OnlyTheSecondOfTwoQuickSubmissionsReachesTheStatus) {
    ASSERT_TRUE(session.beginSession(*document));
    ASSERT_TRUE(session.submitPreview(*document, command(previewHeld)));
    previewStarted->wait();
    ASSERT_TRUE(session.submitPreview(*document, command(previewFailsOnFaces)));
    previewGate->open();
    waitForIdlePool();
    ASSERT_TRUE(session.collectPreview(*document));
    EXPECT_EQ(session.status(), "This curved combination is not supported yet. Adjust the geometry or use New body.");
    EXPECT_EQ(session.detail(),
              "union_surface_unsupported: surfaces cannot be joined - between a cylindrical face of the new feature and "
              "B-spline face F7 - failed while starting after 0.0 s.");
    EXPECT_FALSE(document->hasActiveTransaction()) << "the first, held preview never published";
    EXPECT_FALSE(session.collectPreview(*document));
}

TEST_F(SessionTest, AFailedEvaluationNamesItsStageAndTime) {
    ASSERT_TRUE(session.beginSession(*document));
    ASSERT_TRUE(session.submitPreview(*document, command(previewFailsSilently)));
    waitForIdlePool();
    clock.set(1.24);
    ASSERT_TRUE(session.collectPreview(*document));
    EXPECT_EQ(session.detail(), "Failed while intersecting faces after 1.2 s.");
    EXPECT_EQ(session.status(), "") << "the summary of an empty message";
    EXPECT_FALSE(session.previewValid());
}

TEST_F(SessionTest, CancelAndDestructionWhileRunningPublishNothing) {
    ASSERT_TRUE(session.beginSession(*document));
    ASSERT_TRUE(session.submitPreview(*document, command(previewHeld)));
    previewStarted->wait();
    EXPECT_FALSE(session.cancelPreview()) << "no commit was waiting";
    EXPECT_FALSE(session.pending());
    previewGate->open();
    waitForIdlePool();
    EXPECT_FALSE(session.collectPreview(*document));
    EXPECT_FALSE(document->hasActiveTransaction());

    previewGate->close();
    {
        FeaturePreviewSession closing(true, clock.function());
        ASSERT_TRUE(closing.beginSession(*document));
        ASSERT_TRUE(closing.submitPreview(*document, previewCommand(previewHeld)));
    }
    previewGate->open();
    waitForIdlePool();
    EXPECT_FALSE(document->hasActiveTransaction());
}

TEST_F(SessionTest, AChangedDocumentEndsThePendingEvaluation) {
    ASSERT_TRUE(session.beginSession(*document));
    ASSERT_TRUE(session.submitPreview(*document, command(previewSucceeds)));
    waitForIdlePool();
    commitSomethingElse();
    ASSERT_TRUE(session.collectPreview(*document));
    EXPECT_EQ(session.status(), "Document changed. Refresh the feature editor.");
    EXPECT_FALSE(session.pending());
    EXPECT_FALSE(document->hasActiveTransaction());
}

TEST_F(SessionTest, AnAcceptedPreviewIsRefusedWhenTheDocumentMovedOn) {
    ASSERT_TRUE(session.beginSession(*document));
    ASSERT_TRUE(session.submitPreview(*document, command(previewSucceeds)));
    waitForIdlePool();
    dispatchRejected();  // same head, but an identity was drawn
    ASSERT_TRUE(session.collectPreview(*document));
    EXPECT_EQ(session.status(), "Preview became obsolete. Update the parameters to retry.");
    EXPECT_FALSE(session.previewValid());
    EXPECT_FALSE(document->hasActiveTransaction());
}

TEST_F(SessionTest, CommitIsRefusedUntilThePreviewIsValidAndCurrent) {
    EXPECT_FALSE(commit()) << "not active";
    ASSERT_TRUE(session.beginSession(*document));
    ASSERT_TRUE(session.submitPreview(*document, command(previewHeld)));
    EXPECT_FALSE(commit());
    EXPECT_EQ(session.status(), "Wait for a valid preview before Commit.");
    previewGate->open();
    waitForIdlePool();
    ASSERT_TRUE(session.collectPreview(*document));

    // Another preview of the same panel, made behind the session's back.
    ASSERT_TRUE(document->dispatch(command(previewSucceeds)).succeeded);
    EXPECT_FALSE(commit());
    EXPECT_EQ(session.status(), "The preview changed. Reopen the feature editor before Commit.");
}

TEST_F(SessionTest, CommitOfAPreviewWhoseTransactionIsGone) {
    ASSERT_TRUE(session.beginSession(*document));
    previewAndCollect(previewSucceeds);
    const auto head = document->headState();
    ASSERT_TRUE(document->dispatch({nextCommandId(), CommandSource::ai,
                                    document::CancelTransactionCommand{{head->revisionId, *session.transactionId(), head->documentId}}})
                    .succeeded);
    EXPECT_FALSE(commit());
    EXPECT_EQ(session.status(), "The preview is no longer active. Refresh the feature editor.");
    const std::size_t events = document->events().size();
    EXPECT_TRUE(session.finishSession(*document, false, nextCommandId(), CommandSource::human));
    EXPECT_FALSE(session.active());
    EXPECT_EQ(document->events().size(), events) << "Cancel dispatched nothing";
}

TEST_F(SessionTest, ARejectedEndTransactionCommandKeepsTheSessionActive) {
    ASSERT_TRUE(session.beginSession(*document));
    previewAndCollect(previewSucceeds);
    EXPECT_FALSE(session.finishSession(*document, true, document::CommandId{}, CommandSource::human));
    EXPECT_EQ(session.status(), "Document command ID must be valid");
    EXPECT_TRUE(session.active());
    EXPECT_TRUE(document->hasActiveTransaction());
}

TEST_F(SessionTest, ABackgroundCommitIsAdoptedThenCommitted) {
    ASSERT_TRUE(session.beginSession(*document));
    previewAndCollect(previewDefers);
    ASSERT_TRUE(document->previewRebuildPending());
    rebuildGate->close();
    EXPECT_FALSE(commit()) << "the commit waits for its rebuild";
    EXPECT_TRUE(session.commitPending());
    // The worker may already have entered its first stage.
    EXPECT_EQ(session.status().rfind("Committing: rebuilding the later features, ", 0), 0u) << session.status();
    EXPECT_FALSE(commit()) << "a commit already under way";
    rebuildGate->waitForWaiter();
    clock.set(2.0);
    EXPECT_TRUE(session.collectPreview(*document));
    EXPECT_EQ(session.status(), "Committing: rebuilding the later features, validating and updating the display - 2.0 s");
    EXPECT_TRUE(document->hasActiveTransaction()) << "nothing is committed before the rebuild";
    rebuildGate->open();
    waitForIdlePool();
    const auto head = document->headState()->revisionId;
    EXPECT_TRUE(session.collectPreview(*document));
    EXPECT_TRUE(session.commitFinished());
    EXPECT_TRUE(session.committed());
    EXPECT_FALSE(session.active());
    EXPECT_NE(document->headState()->revisionId, head);
    EXPECT_TRUE(document->headState()->deferredFeatures.empty()) << "the rebuilt state was published";
}

TEST_F(SessionTest, ABackgroundCommitIsRefusedWhenTheDocumentMovedOnAndFailsWithItsRebuild) {
    ASSERT_TRUE(session.beginSession(*document));
    previewAndCollect(previewDefers);
    rebuildGate->close();
    EXPECT_FALSE(commit());
    dispatchRejected();
    rebuildGate->open();
    waitForIdlePool();
    EXPECT_TRUE(session.collectPreview(*document));
    EXPECT_EQ(session.status(), "The document changed while committing. Commit again.");
    EXPECT_TRUE(session.commitFinished());
    EXPECT_FALSE(session.committed());
    EXPECT_TRUE(session.active());
    EXPECT_TRUE(document->hasActiveTransaction());

    rebuildFails->store(true);
    EXPECT_FALSE(commit());
    waitForIdlePool();
    EXPECT_TRUE(session.collectPreview(*document));
    EXPECT_EQ(session.status(), "Commit failed: rebuild broke");
    EXPECT_EQ(session.detail(), "") << "a message without a code has no technical line";
    EXPECT_FALSE(session.committed());
}

TEST_F(SessionTest, ProgressLinesShowStageCountsAndTime) {
    ASSERT_TRUE(session.beginSession(*document));
    ASSERT_TRUE(session.submitPreview(*document, command(previewHeld)));
    const struct {
        std::uint8_t stage;
        std::uint32_t completed, total;
        double seconds;
        const char* text;
    } cases[] = {
        {2, 3, 12, 1.4, "Evaluating: intersecting faces 3 of 12 - 1.4 s"},
        {2, 5, 0, 1.4, "Evaluating: intersecting faces - 1.4 s"},
        {4, 15, 12, 3.06, "Evaluating: classifying regions 12 of 12 - 3.1 s"},
        {9, 0, 0, 0.0, "Evaluating: evaluating - 0.0 s"},
    };
    for (const auto& c : cases) {
        session.progress()->stage = c.stage;
        session.progress()->completed = c.completed;
        session.progress()->total = c.total;
        clock.set(c.seconds);
        EXPECT_EQ(session.progressText(), c.text);
    }
}

TEST_F(SessionTest, BeginAdoptAndDiscard) {
    ASSERT_TRUE(document->dispatch(previewCommand(previewSucceeds)).succeeded);
    EXPECT_FALSE(session.beginSession(*document)) << "a transaction is open";
    EXPECT_FALSE(session.active());
    const auto head = document->headState();
    ASSERT_TRUE(document->dispatch({nextCommandId(), CommandSource::ai,
                                    document::CancelTransactionCommand{{head->revisionId,
                                                                        std::get<4>(document->query(document::ActiveTransactionQuery{}))->transaction,
                                                                        head->documentId}}})
                    .succeeded);

    ASSERT_TRUE(session.beginSession(*document));
    EXPECT_FALSE(session.beginSession(*document)) << "already active";
    commitSomethingElse();
    session.adoptRevision(*document);
    EXPECT_EQ(session.baseRevision(), document->headState()->revisionId);
    previewAndCollect(previewSucceeds);
    ASSERT_TRUE(document->hasActiveTransaction());
    EXPECT_TRUE(session.discardPreview(*document, nextCommandId(), CommandSource::human));
    EXPECT_TRUE(session.active());
    EXPECT_FALSE(session.transactionId());
    EXPECT_FALSE(document->hasActiveTransaction());
}

TEST_F(SessionTest, WithoutBackgroundEvaluationPreviewsRunOnTheCaller) {
    FeaturePreviewSession synchronous(false, clock.function());
    ASSERT_TRUE(synchronous.beginSession(*document));
    EXPECT_TRUE(synchronous.submitPreview(*document, previewCommand(previewSucceeds)));
    EXPECT_TRUE(synchronous.previewValid());
    EXPECT_FALSE(synchronous.pending());
    EXPECT_FALSE(synchronous.collectPreview(*document)) << "nothing to collect";
    EXPECT_TRUE(synchronous.finishSession(*document, true, nextCommandId(), CommandSource::human));
    EXPECT_EQ(document->states().size(), 2u);
}

}  // namespace
}  // namespace morvi::application
