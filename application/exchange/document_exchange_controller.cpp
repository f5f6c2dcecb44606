#include "application/exchange/document_exchange_controller.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "application/ap242_import_controller.h"
#include "application/document_processing_observer.h"
#include "application/step_progress_adapters.h"
#include "application/stl/stl_export_report.h"
#include "application/stl/stl_export_service.h"
#include "document/dispatch/display_body_references.h"
#include "document/dispatch/document.h"
#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "step/ap242/ap242_export.h"
#include "step/part21/part21_graph.h"
#include "step/part21/part21_limits.h"
#include "step/part21/part21_parser.h"
#include "step/part21/step_diagnostic.h"

namespace morvi::application {

document::RevisionId DocumentExchangeController::headRevision() const { return document->headState()->revisionId; }

bool DocumentExchangeController::addBounded(std::uint32_t severity, std::string code, std::string text) {
    if (messages.size() >= kExchangeMessageLimit) return false;
    messages.push_back({severity, std::move(code), std::move(text)});
    return true;
}

DocumentExchangeResult DocumentExchangeController::failed() {
    DocumentExchangeResult result;
    result.status = 6;
    result.revision = headRevision();
    result.messages = messages;
    return result;
}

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
    switch (command.request.index()) {
    case 0: return importStepCommand(command, std::get<0>(command.request), observer);
    case 1: return exportStepCommand(std::get<1>(command.request), observer);
    default: return exportStlCommand(std::get<2>(command.request), observer);
    }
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

namespace {

// Kinds whose results carry no periodic-face seams to place.
bool exchangeKindSkipsSeams(document::FeatureKind kind) {
    constexpr std::array<std::uint32_t, 10> kinds{1, 3, 5, 15, 38, 48, 49, 50, 51, 52};
    return std::find(kinds.begin(), kinds.end(), static_cast<std::uint32_t>(kind)) != kinds.end();
}

bool samePlacement(const geometry::Transform3& a, const geometry::Transform3& b) {
    // Exact on purpose: a NaN makes two placements differ.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (!(a.at(row, column) == b.at(row, column))) return false;
    return true;
}

struct ChosenExportBody {
    const document::FeatureRecord* feature = nullptr;
    const document::BrepBodyRecord* record = nullptr;
};

std::string importDiagnosticCode(Ap242DiagnosticCode code) {
    switch (code) {
    case Ap242DiagnosticCode::ap214GeometryOnlyContentOmitted: return "ap214_geometry_only_content_omitted";
    case Ap242DiagnosticCode::ap203GeometryOnlyContentOmitted: return "ap203_geometry_only_content_omitted";
    default: return "ap242_import_failed";
    }
}

}  // namespace

DocumentExchangeResult DocumentExchangeController::exportStepCommand(const ExportStepRequest& request,
                                                                     DocumentProcessingObserver* observer) {
    DocumentExchangeResult rejection;
    if (failsPreconditions(request.document, request.revision, "STEP export", rejection)) return rejection;
    const document::DocumentState& head = *document->headState();

    std::vector<const document::BrepBodyRecord*> records;
    const auto recordOf = [&](const document::BodyId& body) -> const document::BrepBodyRecord* {
        for (const document::BrepBodyRecord& record : head.bodies)
            if (record.id == body) return &record;
        return nullptr;
    };
    if (request.feature.isValid()) {
        const document::FeatureRecord* feature = head.findFeature(request.feature);
        if (feature == nullptr) return reject("entity_not_found", "Export feature does not exist");
        if (!head.isFeatureActive(request.feature))
            return reject("feature_inactive", "Suppressed or rolled-back feature results cannot be exported");
        const document::BodyFeature* bodies = document::asBodyFeature(feature);
        if (bodies == nullptr) return reject("unsupported_operation", "Only imported B-rep features can be exported");
        if (bodies->bodies.empty())
            return reject("unsupported_operation", "Only one-body imported features can be exported");
        for (const document::BodyId& body : bodies->bodies) {
            const document::BrepBodyRecord* record = recordOf(body);
            if (record == nullptr) return reject("entity_not_found", "Export body does not exist");
            records.push_back(record);
        }
    } else {
        for (const document::BodyId& body : document::displayBodyReferences(head)) {
            const document::BrepBodyRecord* record = recordOf(body);
            if (record == nullptr) return reject("entity_not_found", "Export body does not exist");
            // A hidden body (a Boolean's tool, say) is left out, as the STL
            // export leaves it out.
            const auto display = head.bodyDisplay.find(body);
            if (display != head.bodyDisplay.end() && display->second.visibility == 2) continue;
            records.push_back(record);
        }
        if (records.empty()) return reject("no_exportable_body", "The document has no body to export");
    }

    std::vector<ChosenExportBody> chosen;
    std::vector<Ap242ExportBody> exportBodies;
    for (const document::BrepBodyRecord* record : records) {
        const document::FeatureRecord* feature = head.findFeature(record->producer);
        const document::BodyFeature* producer = document::asBodyFeature(feature);
        if (producer == nullptr || !producer->brep)
            return reject("unsupported_operation", "Only imported B-rep features can be exported");
        chosen.push_back({feature, record});
        exportBodies.push_back({producer->brep.get(), record->brepBody});
    }

    const auto placements = [](const ChosenExportBody& body) {
        const document::BodyFeature& producer = *document::asBodyFeature(body.feature);
        const geometry::Transform3 first = producer.placement * body.record->placement;
        const geometry::Transform3 second =
            first * producer.sourceTransform.value_or(geometry::Transform3::identity());
        return std::pair{first, second};
    };
    const auto [firstPlacement, secondPlacement] = placements(chosen.front());
    double uncertainty = 0.0;
    bool oneFeature = true;
    bool seams = request.metadata.placeSeams;
    for (const ChosenExportBody& body : chosen) {
        const auto [first, second] = placements(body);
        if (!samePlacement(first, firstPlacement) || !samePlacement(second, secondPlacement))
            return reject("unsupported_operation", "Only uniformly placed bodies can be exported");
        const document::BodyFeature& producer = *document::asBodyFeature(body.feature);
        if (producer.uncertainty > uncertainty) uncertainty = producer.uncertainty;
        oneFeature = oneFeature && body.feature == chosen.front().feature;
        if (!exchangeKindSkipsSeams(producer.header.kind) && producer.header.identityRevision >= 2) seams = true;
    }

    Ap242ExportOptions options;
    options.policy.tolerance = head.properties.tolerance;
    if (!std::isfinite(uncertainty) || uncertainty < 0.0)
        throw std::invalid_argument("Imported uncertainty must be finite and non-negative");
    options.policy.importedUncertainty = uncertainty;
    options.metadata.productId = request.metadata.productId;
    options.metadata.productName =
        oneFeature ? chosen.front().feature->header().name : request.metadata.productName;
    options.metadata.fileName = request.metadata.fileName;
    options.metadata.timeStamp = request.metadata.timeStamp;
    options.metadata.uncertainty = uncertainty;
    options.metadata.representationPlacement = secondPlacement;
    options.metadata.hasRepresentationPlacement = true;
    options.metadata.bodyPlacement = firstPlacement;
    options.metadata.hasBodyPlacement = true;
    options.metadata.placeSeams = seams;
    std::optional<WriterProgressAdapter> writerProgress;
    if (observer != nullptr) options.observer = &writerProgress.emplace(observer);

    Ap242ExportReport report;
    std::string text;
    exportAp242Bodies(report, exportBodies, text, options);
    if (!report.succeeded) {
        for (const Ap242ExportDiagnostic& diagnostic : report.diagnostics)
            if (!addBounded(2, diagnostic.code == 0 ? "operation_cancelled" : "ap242_export_failed",
                            diagnostic.message))
                break;
        if (messages.empty()) messages.push_back({2, "ap242_export_failed", "AP242 export failed"});
        return failed();
    }
    if (text.size() > request.outputLimit)
        return reject("export_output_limit", "Serialized STEP output exceeds the destination limit");

    DocumentExchangeResult result;
    result.accepted = true;
    result.status = 3;
    result.revision = headRevision();
    result.output = std::move(text);
    return result;
}

DocumentExchangeResult DocumentExchangeController::importStepCommand(const DocumentExchangeCommand& command,
                                                                     ImportStepRequest& request,
                                                                     DocumentProcessingObserver* observer) {
    DocumentExchangeResult rejection;
    if (failsPreconditions(request.document, request.revision, "STEP import", rejection)) return rejection;
    if (request.source.empty()) return reject("invalid_import", "STEP source data is empty");
    if (request.candidateNamespace == 0)
        return reject("invalid_import_namespace", "STEP import candidate namespace must be non-zero");

    std::optional<ParserProgressAdapter> parserProgress;
    if (observer != nullptr) parserProgress.emplace(observer);
    step::Part21ParseResult parsed = step::parsePart21(request.source.data(), request.source.size(),
                                                       step::part21ExchangeLimits,
                                                       parserProgress ? &*parserProgress : nullptr);
    if (!parsed.graph || !parsed.diagnostics.empty()) {
        for (const step::StepDiagnostic& diagnostic : parsed.diagnostics)
            if (!addBounded(2,
                            diagnostic.code == step::StepDiagnosticCode::cancelled ? "operation_cancelled"
                                                                                    : "part21_parse_failed",
                            diagnostic.message))
                break;
        if (messages.empty()) messages.push_back({2, "part21_parse_failed", "STEP parsing failed"});
        return failed();
    }
    // The text can be tens of megabytes; nothing after the parse reads it.
    std::string().swap(request.source);

    PrepareAp242ImportRequest prepare;
    prepare.expectedRevision = request.revision;
    prepare.commandId = command.commandId;
    prepare.source = command.source;
    prepare.idNamespace = request.candidateNamespace;
    prepare.sourceName = request.sourceName;
    prepare.sourceIdentity = request.contentIdentity;
    prepare.displayName = request.featureName;
    const PrepareAp242ImportResult prepared = Ap242ImportController::prepare(*document, *parsed.graph, prepare, observer);
    if (prepared.cancelled) {
        messages.assign(1, ExchangeMessage{2, "operation_cancelled", "STEP import was cancelled"});
        return failed();
    }

    const auto& diagnostics = prepared.outcome.diagnostics;
    const bool anyError = std::any_of(diagnostics.begin(), diagnostics.end(),
                                      [](const Ap242Diagnostic& diagnostic) { return diagnostic.severity == 1; });
    const document::DocumentCommandResult& appended = prepared.commandResult;
    if (prepared.outcome.model && !anyError && appended.succeeded &&
        appended.status == document::CommandStatus::previewed) {
        const auto active = std::get<std::optional<document::ActiveTransactionInfo>>(
            document->query(document::DocumentQuery{document::ActiveTransactionQuery{}}));
        if (active) {
            for (const document::ImportWarning& warning : appended.warnings)
                addBounded(warning.severity == 1 ? 1 : 0, warning.code, warning.message);
        }
        DocumentExchangeResult result;
        result.accepted = true;
        result.status = 1;
        result.revision = headRevision();
        // The prepare result names no transaction: the append's answer does.
        result.transaction = appended.transaction;
        result.messages = messages;
        return result;
    }

    if (!appended.message.empty())
        addBounded(2, appended.code.empty() ? "ap242_import_failed" : appended.code, appended.message);
    for (const std::uint32_t severity : {1u, 0u})
        for (const Ap242Diagnostic& diagnostic : diagnostics)
            if (diagnostic.severity == severity)
                addBounded(severity == 1 ? 2 : 1, importDiagnosticCode(diagnostic.code), diagnostic.message);
    if (messages.empty())
        messages.push_back({2, appended.code.empty() ? "ap242_import_failed" : appended.code,
                            appended.message.empty() ? "AP242 import validation failed" : appended.message});
    return failed();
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
