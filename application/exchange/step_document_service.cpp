#include "application/exchange/step_document_service.h"

#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include "application/exchange/document_exchange_controller.h"
#include "application/exchange/host_document_processing_observer.h"
#include "application/exchange/host_file_answer.h"
#include "application/exchange/stl_document_service.h"
#include "document/dispatch/display_body_references.h"
#include "document/dispatch/document.h"
#include "document/state/document_state.h"

namespace morvi::application {
namespace {

VerificationExchangeResult stepExportFailure(std::string code, std::string message) {
    VerificationExchangeResult result;
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
}

}  // namespace

VerificationExchangeResult exportStepBody(document::Document& document, CommandSource source,
                                          const HostFileCancellation* cancellation, HostFileProgressObserver* progress) {
    try {
        if (!hasDisplayBodies(document))
            return stepExportFailure("no_exportable_body", "The document has no body to export");
        const document::DocumentState& head = *document.headState();
        ExportStepRequest request;
        request.document = head.documentId;
        request.revision = head.revisionId;
        request.metadata.productName = "MorviCAD part";
        request.outputLimit = std::numeric_limits<std::uint64_t>::max();

        std::optional<HostDocumentProcessingObserver> observer;
        if (cancellation != nullptr && progress != nullptr) observer.emplace(cancellation, progress);
        DocumentExchangeController controller(&document);
        DocumentExchangeResult exchanged =
            controller.runExchangeCommand({document::CommandId(kExchangeCommandNamespace, 1), source, std::move(request)},
                                          observer ? &*observer : nullptr);
        if (exchanged.accepted && exchanged.output) {
            VerificationExchangeResult result;
            result.succeeded = true;
            result.output = std::move(*exchanged.output);
            result.message = "STEP body serialized";
            return result;
        }
        const bool cancelled = !exchanged.messages.empty() && exchanged.messages.front().code == "operation_cancelled";
        return stepExportFailure(cancelled ? "operation_cancelled" : "ap242_export_failed",
                                 exchanged.messages.empty() ? "AP242 export validation failed"
                                                            : exchanged.messages.front().text);
    } catch (const std::exception& error) {
        // A non-finite imported uncertainty, a failed allocation: the host
        // gets an answer, never an exception.
        return stepExportFailure("ap242_export_failed", error.what());
    }
}

HostFileResult exportStepForHost(document::Document& document, CommandSource source,
                                 const HostFileCancellation* cancellation, HostFileProgressObserver* progress) {
    const auto cancelled = [&] {
        return hostFileFailure(document, HostFileStatus::cancelled, "operation_cancelled", "STEP export was cancelled",
                               kHostPhaseWriting);
    };
    if (progress != nullptr) progress->report({kHostPhaseWriting, 0, 0});
    if (cancellation != nullptr && cancellation->isCancelled()) return cancelled();

    VerificationExchangeResult exported = exportStepBody(document, source, cancellation, progress);
    if (!exported.succeeded) {
        const HostFileStatus status =
            exported.code == "operation_cancelled" ? HostFileStatus::cancelled : HostFileStatus::failed;
        return hostFileFailure(document, status, std::move(exported.code), std::move(exported.message), kHostPhaseWriting);
    }
    if (cancellation != nullptr && cancellation->isCancelled()) return cancelled();
    HostFileResult result;
    result.status = HostFileStatus::done;
    result.revision = document.headState()->revisionId;
    result.output = std::move(exported.output);
    return result;
}

bool hasDisplayBodies(const document::Document& document) {
    return !document::displayBodyReferences(*document.headState()).empty();
}

}  // namespace morvi::application
