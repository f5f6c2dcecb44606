#pragma once

// The one open transaction of a document: a working copy of the head state
// that preview and edit commands build up until it is committed or cancelled.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/dispatch/document_command.h"
#include "document/dispatch/document_display.h"
#include "document/state/document_state_fwd.h"

namespace morvi::document {

class Document;

// The full rebuild of a preview transaction's working state, made for one
// working-state revision; a non-empty code records a failed rebuild.
struct PreviewRebuild {
    RevisionId revision;
    std::shared_ptr<const DocumentState> state;
    DocumentDisplay display;
    std::string code;
    std::string message;
};

struct DocumentTransaction {
    ExecutionId id;
    RevisionId baseRevision;
    std::shared_ptr<const DocumentState> workingState;
    DocumentDisplay display;
    std::vector<FeatureId> features;
    std::vector<BodyId> bodies;
    bool changed = false;
    std::optional<std::uint16_t> historyKind;
    // Later features wait for a full rebuild before the commit.
    bool needsRebuild = false;
    std::optional<PreviewRebuild> rebuild;
    std::optional<std::uint16_t> previewKind;
    bool edit = false;
};

// What `Document::clone` returns: the detached copy and the document's
// identities at the moment of copying, which adoption compares.
struct DocumentClone {
    std::shared_ptr<Document> document;
    RevisionId headRevision;
    std::optional<ExecutionId> transaction;
    std::optional<RevisionId> workingRevision;
    std::uint64_t identifierCounter = 0;
    std::uint64_t executionCounter = 0;
};

}  // namespace morvi::document
