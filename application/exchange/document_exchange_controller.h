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
#include "document/records/document_ids.h"

namespace morvi::document {
class Document;
}

namespace morvi::application {

class DocumentProcessingObserver;

struct ExportStlRequest {
    document::DocumentId document;
    document::RevisionId revision;  // the head the command expects
    StlExportOptions options;
    std::uint64_t outputLimit = 0;  // bytes of text the caller accepts
};

// The STEP import and export requests join this variant with the AP242
// import controller and export entry they run.
using DocumentExchangeRequest = std::variant<ExportStlRequest>;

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
    DocumentExchangeResult exportStlCommand(const ExportStlRequest& request, DocumentProcessingObserver* observer);
    // Replaces the messages with the one error and answers "rejected".
    DocumentExchangeResult reject(std::string code, std::string text);

private:
    // Clears the messages; a rejection when the request names another
    // document or a stale revision, `what` naming the command ("STL export").
    [[nodiscard]] bool failsPreconditions(const document::DocumentId& target, const document::RevisionId& revision,
                                          const char* what, DocumentExchangeResult& rejection);
    [[nodiscard]] document::RevisionId headRevision() const;
};

// "<bodies> bodies, <triangles> triangles, closed|open, volume <v> mm3",
// the volume with six decimals whatever the locale.
[[nodiscard]] std::string stlExportSummary(std::uint64_t bodies, std::uint64_t triangles, bool closed, double volume);

}  // namespace morvi::application
