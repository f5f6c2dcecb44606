#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "document/dispatch/document.h"
#include "document/state/document_kind.h"
#include "document/state/document_state.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace {

// The first rule the payload breaks, or empty.
std::string importPayloadFault(const AppendImportedBrepFeatureCommand& append) {
    if (append.featureName.empty()) return "Imported feature name cannot be empty";
    if (append.bodies.empty() || !append.brep || append.brep->storage.bodies.empty())
        return "Imported feature must contain at least one body boundary";
    if (append.sourceName.empty()) return "Import source name cannot be empty";
    if (!std::isfinite(append.uncertainty) || append.uncertainty < 0.0)
        return "Import uncertainty must be finite and non-negative";
    if (append.bodies.size() != append.brep->storage.bodies.size())
        return "Validated B-rep body count does not match import sources";
    return {};
}

}  // namespace

DocumentCommandResult Document::appendImportedFeature(const DocumentCommand& command,
                                                      const AppendImportedBrepFeatureCommand& append,
                                                      const ExecutionId& execution) {
    DocumentCommandResult result;
    if (transaction_) {
        rejectCommand(result, command, execution, "transaction_active", "A document transaction is already active");
        return result;
    }
    if (!isTargetDocument(append.targetDocument)) {
        rejectCommand(result, command, execution, "document_not_found", "Document command targets another document");
        return result;
    }
    if (!isCurrentRevision(append.expectedRevision)) {
        rejectCommand(result, command, execution, "stale_revision", "Document revision precondition is stale");
        return result;
    }
    if (std::string fault = importPayloadFault(append); !fault.empty()) {
        rejectCommand(result, command, execution, "validation_failed", std::move(fault));
        return result;
    }
    const FeatureKind kind = append.componentSource ? FeatureKind::partComponent : FeatureKind::importedBrep;
    const DocumentKind documentType = documentKind(*headState());
    if (!featureKindFitsDocument(documentType, kind)) {
        rejectCommand(result, command, execution, "validation_failed",
                      documentType == DocumentKind::drawing
                          ? "document_type_feature_not_allowed: a drawing takes only drawing sheets, drawing views "
                            "and parts lists"
                          : "document_type_feature_not_allowed: an assembly takes only part and assembly features");
        return result;
    }
    if (append.cancel && append.cancel()) {
        rejectCommand(result, command, execution, "operation_cancelled", "The import was cancelled");
        return result;
    }

    geometry::IdentifierGenerator identifiers = identifiers_;
    ImportedBrepFeature feature;
    feature.header.id = identifiers.next<geometry::FeatureIdTag>();
    feature.header.kind = kind;
    feature.header.name = append.featureName;
    feature.sourceFormat = append.sourceFormat;
    feature.sourceName = append.sourceName;
    feature.sourceDetail = append.sourceIdentity;
    feature.uncertainty = append.uncertainty;
    for (const topology::Body& body : append.brep->storage.bodies) feature.bodies.push_back(body.id);
    feature.brep = append.brep;
    // The B-rep is already placed; the transform is kept as the source's.
    feature.sourceTransform = append.placement;
    feature.componentSource = append.componentSource;

    auto next = std::make_shared<DocumentState>(*headState());
    next->features.emplace_back(feature);
    next->revisionId = identifiers.next<geometry::RevisionIdTag>();
    identifiers_ = identifiers;

    result.warnings = append.warnings;
    if (append.uncertainty > next->properties.tolerance.sewing)
        result.warnings.push_back(
            {1, "source_uncertainty_exceeds_sewing", "Imported uncertainty exceeds the document sewing tolerance"});

    states_.push_back(std::move(next));
    headDisplay_ = DocumentDisplay{headState()->revisionId};
    ++changeCounter_;
    CommandEvent event = eventOf(command, execution, CommandStatus::committed, headState()->revisionId);
    event.features.push_back(feature.header.id);
    event.bodies = feature.bodies;
    recordCommandEvent(std::move(event));
    result.succeeded = true;
    result.status = CommandStatus::committed;
    result.revision = headState()->revisionId;
    return result;
}

}  // namespace morvi::document
