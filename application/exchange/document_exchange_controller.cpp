#include "application/exchange/document_exchange_controller.h"

#include <charconv>
#include <string>
#include <system_error>
#include <utility>

#include "application/document_processing_observer.h"
#include "application/stl/stl_export_report.h"
#include "application/stl/stl_export_service.h"
#include "document/dispatch/document.h"
#include "document/state/document_state.h"

namespace morvi::application {

document::RevisionId DocumentExchangeController::headRevision() const { return document->headState()->revisionId; }

DocumentExchangeResult DocumentExchangeController::reject(std::string code, std::string text) {
    messages.assign(1, ExchangeMessage{2, std::move(code), std::move(text)});
    DocumentExchangeResult result;
    result.status = 5;
    result.revision = headRevision();
    result.messages = messages;
    return result;
}

bool DocumentExchangeController::failsPreconditions(const document::DocumentId& target,
                                                    const document::RevisionId& revision, const char* what,
                                                    DocumentExchangeResult& rejection) {
    messages.clear();
    const document::DocumentState& head = *document->headState();
    if (target != head.documentId) {
        rejection = reject("document_not_found", std::string(what) + " targets another document");
        return true;
    }
    if (revision != head.revisionId) {
        rejection = reject("stale_revision", std::string(what) + " revision precondition is stale");
        return true;
    }
    return false;
}

DocumentExchangeResult DocumentExchangeController::runExchangeCommand(DocumentExchangeCommand command,
                                                                      DocumentProcessingObserver* observer) {
    if (!command.commandId.isValid())
        return reject("invalid_command_id", "Semantic document command ID must be valid");
    return std::visit([&](auto& request) { return exportStlCommand(request, observer); }, command.request);
}

DocumentExchangeResult DocumentExchangeController::exportStlCommand(const ExportStlRequest& request,
                                                                    DocumentProcessingObserver* observer) {
    DocumentExchangeResult rejection;
    if (failsPreconditions(request.document, request.revision, "STL export", rejection)) return rejection;

    std::string text;
    const StlExportReport report = StlExportService::exportBodies(*document, request.options, text, observer);
    if (!report.succeeded) {
        messages.assign(1, ExchangeMessage{2, report.code, report.message});
        DocumentExchangeResult result;
        result.status = report.cancelled ? 6 : 5;
        result.revision = headRevision();
        result.messages = messages;
        return result;
    }
    if (text.size() > request.outputLimit)
        return reject("export_output_limit", "Serialized STL output exceeds the destination limit");

    for (const std::string& warning : report.warnings)
        messages.push_back({1, warning.substr(0, warning.find(':')), warning});
    const StlMeshStatistics& s = report.statistics;
    const bool closed = s.openEdges == 0 && s.nonManifoldEdges == 0 && s.inconsistentEdges == 0;
    messages.push_back({0, "stl_export_summary", stlExportSummary(s.bodies, s.triangles, closed, s.volume)});

    DocumentExchangeResult result;
    result.accepted = true;
    result.status = 3;
    result.revision = headRevision();
    result.output = std::move(text);
    result.messages = messages;
    return result;
}

std::string stlExportSummary(std::uint64_t bodies, std::uint64_t triangles, bool closed, double volume) {
    // Six decimals as "%f" gives them, but never with the locale's decimal
    // comma: the summary is read back by scripts and the agent.
    char number[400];
    const std::to_chars_result written =
        std::to_chars(number, number + sizeof number, volume, std::chars_format::fixed, 6);
    const std::string volumeText = written.ec == std::errc() ? std::string(number, written.ptr) : "nan";
    return std::to_string(bodies) + " bodies, " + std::to_string(triangles) + " triangles, " +
           (closed ? "closed" : "open") + ", volume " + volumeText + " mm3";
}

}  // namespace morvi::application
