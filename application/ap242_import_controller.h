#pragma once

// The STEP import's last stage: a parsed exchange structure becomes an
// imported B-rep feature of an open document, cancellable by stage through
// the document processing observer.

#include <cstdint>
#include <string>
#include <vector>

#include "application/command_source.h"
#include "document/dispatch/document_command.h"
#include "step/ap242/ap242_import_result.h"

namespace morvi::document {
class Document;
}

namespace morvi::step {
struct Part21Graph;
}

namespace morvi::topology {
struct BrepLimits;
}

namespace morvi::application {

class DocumentProcessingObserver;

struct PrepareAp242ImportRequest {
    document::RevisionId expectedRevision;
    document::CommandId commandId;
    CommandSource source = CommandSource::human;
    std::uint64_t idNamespace = 0;  // never 0; the caller refuses 0
    std::string sourceName;
    std::string sourceIdentity;
    std::string displayName;  // empty: the file's product name
};

struct PrepareAp242ImportResult {
    Ap242ImportResult outcome;
    // The default (rejected, not accepted, empty) when nothing was dispatched.
    document::DocumentCommandResult commandResult;
    bool cancelled = false;
};

class Ap242ImportController {
public:
    // Resolves the file once for its uncertainty, builds and validates the
    // B-rep under the document's tolerances and appends it with one
    // dispatch. Throws std::invalid_argument "Imported uncertainty must be
    // finite and non-negative" or "STEP instance ID must be positive", an
    // exception of the first resolution when it was not cancelled, and what
    // the dispatch throws.
    [[nodiscard]] static PrepareAp242ImportResult prepare(document::Document& document, const step::Part21Graph& graph,
                                                          const PrepareAp242ImportRequest& request,
                                                          DocumentProcessingObserver* observer);
};

// One entry per body of the imported B-rep, in its body table's order: the
// product name (numbered from 1 when there are two or more) and the body's
// source instance (its own tag, else the k-th solid item). Throws
// std::invalid_argument "STEP instance ID must be positive" for a solid item
// of identifier 0.
[[nodiscard]] std::vector<document::ImportedBodySource> importedBodySources(const Ap242ImportedModel& model);

// The fifteen limits every STEP import builds under.
[[nodiscard]] topology::BrepLimits ap242ImportBrepLimits() noexcept;

}  // namespace morvi::application
