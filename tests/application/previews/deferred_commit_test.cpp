#include "application/previews/deferred_commit.h"

#include <gtest/gtest.h>

#include "application/background/background_work.h"
#include "tests/application/previews/preview_document_fixture.h"

namespace morvi::application {
namespace {

class DeferredCommitTest : public test::PreviewDocumentTest {
protected:
    // Opens a preview transaction whose later features wait for a rebuild.
    void openDeferredPreview() {
        ASSERT_TRUE(document->dispatch(previewCommand(test::previewDefers)).succeeded);
        ASSERT_TRUE(document->previewRebuildPending());
    }
    document::TransactionReference openTransaction() const {
        const auto info = std::get<document::kActiveTransactionQueryKind>(document->query(document::ActiveTransactionQuery{}));
        return {document->headState()->revisionId, info->transaction, document->headState()->documentId};
    }
};

TEST_F(DeferredCommitTest, TheRebuildIsAdoptedAndTheCommitThenNeedsNone) {
    DeferredCommit deferred;
    EXPECT_FALSE(deferred.start(*document)) << "no transaction needs a rebuild";
    EXPECT_FALSE(deferred.running());
    openDeferredPreview();

    rebuildGate->close();
    ASSERT_TRUE(deferred.start(*document));
    EXPECT_FALSE(deferred.start(*document)) << "a second start while running";
    rebuildGate->waitForWaiter();
    const auto listed = BackgroundWork::instance().snapshots();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].title, "Rebuilding the later features");
    EXPECT_EQ(listed[0].stage, "validating and updating the display") << "the rebuild's stages show in the task";
    EXPECT_TRUE(listed[0].hideFromStatusLine);
    EXPECT_FALSE(BackgroundWork::instance().cancel(listed[0].taskId)) << "not cancellable by identity";
    EXPECT_FALSE(deferred.collect(*document).finished);
    EXPECT_TRUE(deferred.running());

    rebuildGate->open();
    waitForIdlePool();
    const DeferredCommit::Collected collected = deferred.collect(*document);
    EXPECT_TRUE(collected.finished);
    EXPECT_TRUE(collected.adopted);
    EXPECT_FALSE(deferred.running());
    EXPECT_FALSE(document->previewRebuildPending());
    EXPECT_FALSE(deferred.start(*document)) << "the adopted rebuild is current";
    const auto committed = document->dispatch({nextCommandId(), document::CommandSource::human,
                                               document::CommitTransactionCommand{openTransaction()}});
    EXPECT_TRUE(committed.succeeded);
    EXPECT_TRUE(document->headState()->deferredFeatures.empty());
}

TEST_F(DeferredCommitTest, ACommandDuringTheRebuildOrAFailedRebuildIsNotAdopted) {
    DeferredCommit deferred;
    openDeferredPreview();
    rebuildGate->close();
    ASSERT_TRUE(deferred.start(*document));
    dispatchRejected();
    rebuildGate->open();
    waitForIdlePool();
    DeferredCommit::Collected collected = deferred.collect(*document);
    EXPECT_TRUE(collected.finished);
    EXPECT_FALSE(collected.adopted);
    EXPECT_EQ(deferred.message(), "The document changed while committing.");
    EXPECT_TRUE(document->previewRebuildPending()) << "the live document still waits, its transaction open";

    rebuildFails->store(true);
    ASSERT_TRUE(deferred.start(*document));
    EXPECT_EQ(deferred.message(), "");
    waitForIdlePool();
    collected = deferred.collect(*document);
    EXPECT_TRUE(collected.finished);
    EXPECT_FALSE(collected.adopted);
    EXPECT_EQ(deferred.message(), "rebuild broke");
}

TEST_F(DeferredCommitTest, DestructionCancelsTheRebuild) {
    openDeferredPreview();
    rebuildGate->close();
    {
        DeferredCommit deferred;
        ASSERT_TRUE(deferred.start(*document));
        rebuildGate->waitForWaiter();
    }
    rebuildGate->open();
    waitForIdlePool();
    EXPECT_TRUE(document->previewRebuildPending()) << "nothing reached the live document";
}

}  // namespace
}  // namespace morvi::application
