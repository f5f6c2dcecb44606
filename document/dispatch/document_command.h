#pragma once

// The command a caller dispatches on a document, its result and the events
// every step of a command records. Only the kinds the preview machinery uses
// are here yet; the record list grows with the handlers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "document/assembly/component_source.h"
#include "document/features/body_boolean_feature.h"
#include "geometry/primitives/transform3.h"
#include "document/records/document_ids.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

using CommandId = geometry::StableId<geometry::CommandIdTag>;
using ExecutionId = geometry::StableId<geometry::ExecutionIdTag>;

// Who issued a command.
enum class CommandSource : std::uint32_t { human = 0, ai = 1, diagnostics = 2 };

enum class CommandStatus : std::uint32_t {
    accepted = 0,    // event only
    previewed = 1,   // held in the open transaction
    committing = 2,  // event only
    committed = 3,
    cancelled = 4,
    rejected = 5,
    failed = 6,
};

// Names the open transaction that a commit or cancel ends.
struct TransactionReference {
    RevisionId baseRevision;
    ExecutionId transaction;
    DocumentId document;
};

// Kind 0: the preview of a new or edited body Boolean feature. The preview
// witness (identity and revision) names the transaction the panel last saw.
struct PreviewBodyBooleanCommand {
    DocumentId document;
    RevisionId expectedRevision;
    std::optional<ExecutionId> previewId;
    std::optional<RevisionId> previewRevision;
    std::optional<FeatureId> editTarget;
    BodyBooleanParameters parameters;
};

// Kind 74.
struct CommitTransactionCommand {
    TransactionReference reference;
};

// Kind 75.
struct CancelTransactionCommand {
    TransactionReference reference;
};

// Kind 77.
struct BeginTransactionCommand {
    DocumentId document;
    RevisionId expectedRevision;
};

// One body of an imported B-rep: its name and the exchange-file instance it
// came from, when known.
struct ImportedBodySource {
    std::string name;
    std::optional<std::uint64_t> stepInstance;
};

// A finding of an import that did not stop it.
struct ImportWarning {
    std::uint32_t severity = 1;
    std::string code;
    std::string message;
};

// Kind 9: a validated B-rep read from an exchange file becomes an imported
// feature at the end of the tree, committed as a new revision.
struct AppendImportedBrepFeatureCommand {
    RevisionId expectedRevision;
    std::string featureName;
    std::int32_t sourceFormat = 0;  // 0 a STEP import, 2 a component source
    std::string sourceName;
    std::string sourceIdentity;
    double uncertainty = 0.0;  // 0 when the source declares none
    std::vector<ImportedBodySource> bodies;  // one per body of the B-rep, in its order
    std::shared_ptr<const topology::Brep> brep;
    std::optional<geometry::Transform3> placement;
    std::vector<ImportWarning> warnings;
    DocumentId targetDocument;
    std::optional<ComponentSource> componentSource;
    std::function<bool()> cancel;
};

using DocumentCommandKind = std::variant<PreviewBodyBooleanCommand, CommitTransactionCommand, CancelTransactionCommand,
                                         BeginTransactionCommand, AppendImportedBrepFeatureCommand>;

struct DocumentCommand {
    CommandId id;
    CommandSource source = CommandSource::human;
    DocumentCommandKind kind;
};

struct DocumentCommandResult {
    bool succeeded = false;
    CommandStatus status = CommandStatus::rejected;
    RevisionId revision;
    ExecutionId transaction;
    std::string code;
    std::string message;
    std::vector<ImportWarning> warnings;
};

struct CommandEvent {
    CommandId command;
    ExecutionId execution;
    CommandSource source = CommandSource::human;
    CommandStatus status = CommandStatus::accepted;
    RevisionId revision;
    std::vector<FeatureId> features;
    std::vector<BodyId> bodies;
    std::string code;
    std::string message;
};

}  // namespace morvi::document
