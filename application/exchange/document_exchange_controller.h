#pragma once
// Runs one exchange command against a document's head state. The
// controller never touches files: an export answers with the serialized
// text. It is made on the stack for one command.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "application/command_source.h"
#include "application/exchange/exchange_message.h"
#include "application/stl/stl_export_options.h"
#include "step/ap242/ap242_export_records.h"
#include "document/records/document_ids.h"

namespace morvi::document {
class Document;
}

namespace morvi::application {

class DocumentProcessingObserver;

struct ImportStepRequest {
    document::DocumentId document;
    document::RevisionId revision;
    std::uint64_t candidateNamespace = 0;  // never 0
    std::string source;                    // the whole text; released once parsed
    std::string sourceName;
    std::string contentIdentity;
    std::string featureName;
};

struct ExportStepRequest {
    document::DocumentId document;
    document::RevisionId revision;
    // Zero: every body the document shows.
    document::FeatureId feature;
    // Only the four texts and the seam flag are read.
    Ap242ExportMetadata metadata;
    std::uint64_t outputLimit = 0;
};

struct ExportStlRequest {
    document::DocumentId document;
    document::RevisionId revision;  // the head the command expects
    StlExportOptions options;
    std::uint64_t outputLimit = 0;  // bytes of text the caller accepts
};

using DocumentExchangeRequest = std::variant<ImportStepRequest, ExportStepRequest, ExportStlRequest>;

struct DocumentExchangeCommand {
    document::CommandId commandId;  // both words non-zero
    CommandSource source = CommandSource::human;
    DocumentExchangeRequest request;
};

// At most this many messages come from one list of diagnostics.
inline constexpr std::size_t kExchangeMessageLimit = 64;

class DocumentExchangeController {
public:
    explicit DocumentExchangeController(document::Document* document) : document(document) {}

    document::Document* document;
    std::vector<ExchangeMessage> messages;

    DocumentExchangeResult runExchangeCommand(DocumentExchangeCommand command, DocumentProcessingObserver* observer);
    // Leaves the imported feature in an open transaction that the caller
    // commits or cancels.
    DocumentExchangeResult importStepCommand(const DocumentExchangeCommand& command, ImportStepRequest& request,
                                             DocumentProcessingObserver* observer);
    // Throws std::invalid_argument for a non-finite imported uncertainty.
    DocumentExchangeResult exportStepCommand(const ExportStepRequest& request, DocumentProcessingObserver* observer);
    DocumentExchangeResult exportStlCommand(const ExportStlRequest& request, DocumentProcessingObserver* observer);
    // Replaces the messages with the one error and answers "rejected".
    DocumentExchangeResult reject(std::string code, std::string text);

private:
    // Clears the messages; a rejection when the request names another
    // document or a stale revision, `what` naming the command ("STL export").
    [[nodiscard]] bool failsPreconditions(const document::DocumentId& target, const document::RevisionId& revision,
                                          const char* what, DocumentExchangeResult& rejection);
    [[nodiscard]] document::RevisionId headRevision() const;
    // Appends while fewer than kExchangeMessageLimit messages are held.
    bool addBounded(std::uint32_t severity, std::string code, std::string text);
    DocumentExchangeResult failed();
};

// "<bodies> bodies, <triangles> triangles, closed|open, volume <v> mm3",
// the volume with six decimals whatever the locale.
[[nodiscard]] std::string stlExportSummary(std::uint64_t bodies, std::uint64_t triangles, bool closed, double volume);

}  // namespace morvi::application
