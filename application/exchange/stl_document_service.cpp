#include "application/exchange/stl_document_service.h"

#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "application/exchange/document_exchange_controller.h"
#include "application/exchange/host_document_processing_observer.h"
#include "application/exchange/host_file_answer.h"
#include "application/stl/stl_export_options.h"
#include "application/stl/stl_export_service.h"
#include "document/dispatch/document.h"
#include "document/state/document_state.h"

namespace morvi::application {
HostFileResult exportStlForHost(document::Document& document, const StlExportOptions& options, CommandSource source,
                                const HostFileCancellation* cancellation, HostFileProgressObserver* progress) {
    const auto cancelled = [&] {
        return hostFileFailure(document, HostFileStatus::cancelled, "operation_cancelled", "STL export was cancelled",
                             kHostPhaseStlExport);
    };
    if (progress != nullptr) progress->report({kHostPhaseStlExport, 0, 0});
    if (cancellation != nullptr && cancellation->isCancelled()) return cancelled();

    try {
        const document::DocumentState& head = *document.headState();
        ExportStlRequest request{head.documentId, head.revisionId, options, std::numeric_limits<std::uint64_t>::max()};
        std::optional<HostDocumentProcessingObserver> observer;
        if (cancellation != nullptr && progress != nullptr) observer.emplace(cancellation, progress);
        DocumentExchangeController controller(&document);
        DocumentExchangeResult exchanged = controller.runExchangeCommand(
            {document::CommandId(kExchangeCommandNamespace, 1), source, std::move(request)},
            observer ? &*observer : nullptr);

        if (exchanged.accepted && exchanged.output) {
            HostFileResult result;
            result.status = HostFileStatus::done;
            result.revision = document.headState()->revisionId;
            result.output = std::move(*exchanged.output);
            for (ExchangeMessage& message : exchanged.messages)
                result.messages.push_back({std::move(message.code), std::move(message.text), "", kHostPhaseWriting});
            return result;
        }
        ExchangeMessage first = exchanged.messages.empty() ? ExchangeMessage{} : exchanged.messages.front();
        const HostFileStatus status =
            first.code == "operation_cancelled" ? HostFileStatus::cancelled : HostFileStatus::failed;
        if (first.code.empty()) first.code = "stl_export_failed";
        if (first.text.empty()) first.text = "STL export failed";
        return hostFileFailure(document, status, std::move(first.code), std::move(first.text), kHostPhaseWriting);
    } catch (const std::exception& error) {
        return hostFileFailure(document, HostFileStatus::failed, "stl_tessellation_failed",
                             std::string("STL export failed: ") + error.what(), kHostPhaseWriting);
    }
}

bool hasExportableBodies(const document::Document& document) {
    return !StlExportService::shownSolidBodies(document).empty();
}

}  // namespace morvi::application
