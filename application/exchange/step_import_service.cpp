#include "application/exchange/step_import_service.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "application/exchange/document_exchange_controller.h"
#include "application/exchange/host_document_processing_observer.h"
#include "application/exchange/step_content_identity.h"
#include "application/exchange/stl_document_service.h"
#include "display/tessellation/display_mesh.h"
#include "document/dispatch/document.h"
#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "geometry/units/display_coordinate_context.h"
#include "viewport/material.h"
#include "viewport/render_document_meshes.h"
#include "viewport/render_scene.h"
#include "viewport/workspace_floor.h"

namespace morvi::application {
namespace {

std::size_t bodyProducingFeatures(const document::DocumentState& state) {
    std::size_t count = 0;
    for (const document::FeatureRecord& feature : state.features)
        if (document::asBodyFeature(&feature) != nullptr) ++count;
    return count;
}

VerificationExchangeResult importFailure(std::string code, std::string message, std::uint32_t phase) {
    VerificationExchangeResult result;
    result.code = std::move(code);
    result.message = std::move(message);
    result.phase = phase;
    return result;
}

// The open import between its exchange command and its commit.
class PendingImport {
public:
    PendingImport(document::Document& document, CommandSource source, document::TransactionReference reference)
        : document_(document), source_(source), reference_(reference) {}

    document::CommandId nextCommand() { return document::CommandId(kExchangeCommandNamespace, ++lastCommand_); }

    // Cancels the transaction; when the cancel is refused but a transaction
    // is still open, cancels it by the identity the document reports. False
    // when one stays open.
    bool withdraw() {
        (void)document_.dispatch({nextCommand(), source_, document::CancelTransactionCommand{reference_}});
        const auto active = openTransaction();
        if (!active) return true;
        document::TransactionReference queried = reference_;
        queried.transaction = active->transaction;
        queried.baseRevision = document_.headState()->revisionId;
        (void)document_.dispatch({nextCommand(), source_, document::CancelTransactionCommand{queried}});
        return !document_.hasActiveTransaction();
    }

    document::DocumentCommandResult commit() {
        return document_.dispatch({nextCommand(), source_, document::CommitTransactionCommand{reference_}});
    }

    [[nodiscard]] std::optional<document::ActiveTransactionInfo> openTransaction() const {
        return std::get<std::optional<document::ActiveTransactionInfo>>(
            document_.query(document::DocumentQuery{document::ActiveTransactionQuery{}}));
    }

private:
    document::Document& document_;
    CommandSource source_;
    document::TransactionReference reference_;
    std::uint64_t lastCommand_ = 1;  // the exchange command took 1
};

}  // namespace

VerificationExchangeResult importStepControlled(document::Document& document, std::string source,
                                                std::string sourceName, CommandSource commandSource,
                                                const HostFileCancellation* cancellation,
                                                HostFileProgressObserver* progress,
                                                std::uint64_t previewTriangleLimit) {
    const std::uint64_t sourceSize = source.size();
    if (progress != nullptr) progress->report({kHostPhaseParsing, 0, sourceSize});
    if (cancellation != nullptr && cancellation->isCancelled())
        return importFailure("operation_cancelled", "STEP import was cancelled before parsing", kHostPhaseParsing);

    const std::shared_ptr<const document::DocumentState> head = document.headState();
    const std::size_t featuresBefore = bodyProducingFeatures(*head);
    std::optional<HostDocumentProcessingObserver> observer;
    if (cancellation != nullptr && progress != nullptr) observer.emplace(cancellation, progress);

    DocumentExchangeResult exchanged;
    try {
        ImportStepRequest request;
        request.document = head->documentId;
        request.revision = head->revisionId;
        request.candidateNamespace = kStepImportCandidateNamespace;
        request.contentIdentity = stepContentIdentity(source);
        request.source = std::move(source);
        request.sourceName = std::move(sourceName);
        request.featureName = "Imported STEP body";
        DocumentExchangeController controller(&document);
        exchanged = controller.runExchangeCommand(
            {document::CommandId(kExchangeCommandNamespace, 1), commandSource, std::move(request)},
            observer ? &*observer : nullptr);
    } catch (const std::exception& error) {
        // The append may have opened its transaction before the throw.
        if (document.hasActiveTransaction() && document.headState()->revisionId == head->revisionId) {
            PendingImport stray(document, commandSource, {head->revisionId, {}, head->documentId});
            if (!stray.withdraw())
                return importFailure("document_commit_failed", "Imported document commit failed", 11);
        }
        return importFailure("ap242_import_failed", error.what(), 5);
    }
    if (!exchanged.accepted) {
        if (exchanged.messages.empty())
            return importFailure("ap242_import_failed", "AP242 import validation failed", 5);
        return importFailure(exchanged.messages.front().code, exchanged.messages.front().text, 5);
    }

    PendingImport pending(document, commandSource, {head->revisionId, exchanged.transaction, head->documentId});
    // Every failure from here on withdraws the import first; a withdraw the
    // document refuses is a failure of its own, never a silent open edit.
    const auto fail = [&](std::string code, std::string message, std::uint32_t phase) {
        if (!pending.withdraw())
            return importFailure("document_commit_failed", "Imported document commit failed", 11);
        return importFailure(std::move(code), std::move(message), phase);
    };
    const auto checkpoint = [&](std::uint32_t phase) {
        if (progress != nullptr) progress->report({phase, 0, sourceSize});
        return !(cancellation != nullptr && cancellation->isCancelled());
    };

    try {
        if (!checkpoint(5)) return fail("operation_cancelled", "STEP import was cancelled after validation", 5);

        const auto active = pending.openTransaction();
        const bool publishable = active && active->workingState &&
                                 bodyProducingFeatures(*active->workingState) == featuresBefore + 1 &&
                                 active->display.meshes && !active->display.meshes->empty();
        if (!publishable)
            return fail("document_publication_incomplete", "Imported body preview was not prepared completely", 11);

        std::uint64_t triangles = 0;
        for (const display::DisplayMesh& mesh : *active->display.meshes) triangles += mesh.triangles.size();
        if (triangles > previewTriangleLimit)
            return fail("preview_complexity_exceeded",
                        "Imported display mesh exceeds the temporary verification preview triangle limit", 12);
        if (observer && !observer->progress(DocumentProcessingStage::displayVerification, 0, triangles))
            return fail("operation_cancelled", "STEP import was cancelled before acceleration construction", 7);

        bool cancelSeen = false;
        std::uint64_t polls = 0;
        std::function<bool()> cancel;
        if (observer) {
            cancel = [&] {
                if (cancelSeen) return true;
                progress->report({7, ++polls, 0});
                cancelSeen = cancellation->isCancelled();
                return cancelSeen;
            };
        }
        std::shared_ptr<const viewport::RenderScene> scene;
        try {
            std::vector<viewport::RenderDocumentMesh> meshes = viewport::renderDocumentMeshes(
                *active->display.meshes, geometry::DocumentDisplayCoordinateContext(), viewport::Material{});
            scene = std::make_shared<const viewport::RenderScene>(
                std::vector<viewport::ScenePrimitive>{}, viewport::defaultSpotlights(),
                viewport::FloorSettings{true, 1.5, 1.0}, std::move(meshes), cancel, nullptr, nullptr);
        } catch (const std::exception&) {
            if (cancelSeen)
                return fail("operation_cancelled", "STEP import was cancelled during acceleration construction", 7);
            throw;
        }
        if (!scene)
            return fail("acceleration_construction_failed", "Imported display acceleration could not be constructed", 7);
        scene.reset();

        if (observer && !observer->progress(DocumentProcessingStage::displayVerification, triangles, triangles))
            return fail("operation_cancelled", "STEP import was cancelled after acceleration construction", 7);
        if (!checkpoint(12)) return fail("operation_cancelled", "STEP import was cancelled before display publication", 12);
        if (!checkpoint(11))
            return fail("operation_cancelled", "STEP import was cancelled before document publication", 11);
    } catch (const std::exception& error) {
        // A vertex that does not map, a failed allocation: without this the
        // feature would stay in an open transaction and block every later
        // command with "transaction_active".
        return fail("ap242_import_failed", error.what(), 7);
    }

    const document::DocumentCommandResult committed = pending.commit();
    if (committed.succeeded && committed.status == document::CommandStatus::committed) {
        VerificationExchangeResult result;
        result.succeeded = true;
        result.message = "STEP body imported";
        for (ExchangeMessage& message : exchanged.messages)
            result.messages.push_back({std::move(message.code), std::move(message.text), "", 3});
        return result;
    }
    if (document.hasActiveTransaction() && !pending.withdraw())
        return importFailure("document_commit_failed", "Imported document commit failed", 11);
    return importFailure("document_commit_failed",
                         committed.message.empty() ? "Imported document commit failed" : committed.message, 11);
}

HostFileResult importStepForHost(document::Document& document, std::string& source, std::string& sourceName,
                                 CommandSource commandSource, const HostFileCancellation* cancellation,
                                 HostFileProgressObserver* progress) {
    VerificationExchangeResult imported = importStepControlled(document, std::move(source), std::move(sourceName),
                                                               commandSource, cancellation, progress);
    source.clear();
    sourceName.clear();
    HostFileResult result;
    result.status = imported.succeeded                         ? HostFileStatus::done
                    : imported.code == "operation_cancelled" ? HostFileStatus::cancelled
                                                             : HostFileStatus::failed;
    result.revision = document.headState()->revisionId;
    result.messages = std::move(imported.messages);
    if (!imported.succeeded && result.messages.empty())
        result.messages.push_back({std::move(imported.code), std::move(imported.message), "", imported.phase});
    return result;
}

}  // namespace morvi::application
