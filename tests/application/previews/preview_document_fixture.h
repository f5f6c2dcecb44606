#pragma once

// A small document whose body Boolean previews and later-feature rebuilds
// behave as each test scripts them through the command's operation number,
// and helpers that wait for the process-wide pool without sleeping.

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <stdexcept>
#include <string>

#include "application/background/background_work.h"
#include "document/dispatch/document.h"
#include "document/state/document_state.h"
#include "document/state/state_services.h"
#include "geometry/kernel/evaluation_progress.h"
#include "tests/application/background/pool_test_support.h"

namespace morvi::test {

// What a previewed body Boolean does, by its parameters' operation number.
enum PreviewScript : std::uint32_t {
    previewSucceeds = 0,
    previewHeld = 1,          // waits for `previewGate`, then succeeds
    previewFailsSilently = 2, // reaches "intersecting faces", fails without a text
    previewDefers = 3,        // succeeds with later features left to rebuild
    previewFailsOnFaces = 4,  // fails with a face-pair note
};

class PreviewDocumentTest : public testing::Test {
protected:
    PreviewDocumentTest() {
        auto head = std::make_shared<document::DocumentState>();
        head->documentId = document::DocumentId(7, 1);
        head->revisionId = document::RevisionId(7, 2);
        document = std::make_unique<document::Document>(head, geometry::IdentifierGenerator(7, 100),
                                                        geometry::IdentifierGenerator(7, 1));
        auto started = previewStarted;
        auto gate = previewGate;
        auto rebuildGateCopy = rebuildGate;
        auto rebuildFailure = rebuildFails;
        auto services = std::make_shared<document::StateServices>(*previousServices);
        services->previewBodyBoolean = [started, gate](document::DocumentState& working,
                                                       const document::PreviewBodyBooleanCommand& command) {
            switch (command.parameters.operation) {
                case previewHeld:
                    started->count_down();
                    gate->wait();
                    return;
                case previewFailsSilently:
                    topology::markEvaluationStage(2, 12);
                    throw std::runtime_error("");
                case previewDefers: working.deferredFeatures.insert(document::FeatureId(7, 9000)); return;
                case previewFailsOnFaces:
                    throw std::runtime_error(
                        "union_surface_unsupported: surfaces cannot be joined (face pair 2,5; surfaces 1,5; "
                        "faces new,F7)");
                default: return;
            }
        };
        services->rebuildLaterFeatures = [rebuildGateCopy, rebuildFailure](document::DocumentState&,
                                                                           const document::DocumentState&) {
            topology::markEvaluationStage(6, 0);
            rebuildGateCopy->wait();
            if (rebuildFailure->load()) throw std::runtime_error("rebuild broke");
        };
        document::installStateServices(std::move(services));
        rebuildGate->open();
    }
    ~PreviewDocumentTest() override {
        previewGate->open();
        rebuildGate->open();
        waitForIdlePool();
        document::installStateServices(previousServices);
    }

    [[nodiscard]] document::DocumentCommand previewCommand(std::uint32_t script,
                                                           std::optional<document::ExecutionId> previewId = {},
                                                           std::optional<document::RevisionId> previewRevision = {}) {
        document::PreviewBodyBooleanCommand preview;
        preview.document = document->headState()->documentId;
        preview.expectedRevision = document->headState()->revisionId;
        preview.previewId = previewId;
        preview.previewRevision = previewRevision;
        preview.parameters.operation = script;
        return {nextCommandId(), document::CommandSource::human, preview};
    }

    [[nodiscard]] document::CommandId nextCommandId() { return document::CommandId(7, ++lastCommand); }

    // Moves the head on: a begin and a commit by another party.
    void commitSomethingElse() {
        const auto head = document->headState();
        const auto begun = document->dispatch(
            {nextCommandId(), document::CommandSource::ai, document::BeginTransactionCommand{head->documentId, head->revisionId}});
        ASSERT_TRUE(begun.succeeded);
        const auto committed = document->dispatch({nextCommandId(), document::CommandSource::ai,
                                                   document::CommitTransactionCommand{{head->revisionId, begun.transaction, head->documentId}}});
        ASSERT_TRUE(committed.succeeded);
    }

    // A rejected command: it changes no state but draws an execution identity.
    void dispatchRejected() {
        const auto result = document->dispatch({nextCommandId(), document::CommandSource::human,
                                                document::BeginTransactionCommand{document::DocumentId(9, 9),
                                                                                  document->headState()->revisionId}});
        ASSERT_FALSE(result.succeeded);
    }

    void waitForIdlePool() {
        watcher.waitUntil([] { return application::BackgroundWork::instance().snapshots().empty(); });
    }

    const std::shared_ptr<const document::StateServices> previousServices = document::stateServices();
    std::unique_ptr<document::Document> document;
    std::shared_ptr<std::latch> previewStarted = std::make_shared<std::latch>(1);
    std::shared_ptr<Gate> previewGate = std::make_shared<Gate>();
    // Open unless a test closes it to hold a rebuild.
    std::shared_ptr<Gate> rebuildGate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<bool>> rebuildFails = std::make_shared<std::atomic<bool>>(false);
    PoolWatcher watcher{application::BackgroundWork::instance()};
    std::uint64_t lastCommand = 0;
};

}  // namespace morvi::test
