#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/tessellation/body_tessellation.h"
#include "document/bodies/brep_body_record.h"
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

// The display of the new feature's bodies, until the display builder owns
// the document's display: tessellated once, inside the command, so that a
// body that cannot be drawn never reaches the document.
std::shared_ptr<const std::vector<display::DisplayMesh>> importedDisplayMeshes(const topology::Brep& brep,
                                                                               const std::function<bool()>& cancel) {
    const display::TessellationTolerances tolerances{0.05, 0.35};
    return std::make_shared<const std::vector<display::DisplayMesh>>(
        display::tessellateBrep(brep, tolerances, display::TessellationLimits{}, cancel));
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

    const RevisionId head = headState()->revisionId;
    recordCommandEvent(eventOf(command, execution, CommandStatus::accepted, head));
    // Identities drawn here stay consumed when a later step fails.
    DocumentTransaction opened;
    try {
        auto next = std::make_shared<DocumentState>(*headState());
        next->revisionId = identifiers_.next<geometry::RevisionIdTag>();
        ImportedBrepFeature feature;
        feature.header.id = identifiers_.next<geometry::FeatureIdTag>();
        feature.header.kind = kind;
        feature.header.name = append.featureName;
        feature.sourceFormat = append.sourceFormat;
        feature.sourceName = append.sourceName;
        feature.sourceDetail = append.sourceIdentity;
        feature.uncertainty = append.uncertainty;
        feature.brep = append.brep;
        // The B-rep is already placed; the transform is kept as the source's.
        feature.sourceTransform = append.placement;
        feature.componentSource = append.componentSource;
        const auto& brepBodies = append.brep->storage.bodies;
        for (std::size_t k = 0; k < brepBodies.size(); ++k) {
            BrepBodyRecord body;
            body.id = identifiers_.next<geometry::BodyIdTag>();
            body.producer = feature.header.id;
            body.name = append.bodies[k].name;
            if (append.bodies[k].stepInstance) body.stepInstance = topology::StepInstanceId(*append.bodies[k].stepInstance);
            body.brepBody = brepBodies[k].id;
            feature.bodies.push_back(body.id);
            opened.bodies.push_back(body.id);
            next->bodies.push_back(std::move(body));
        }
        opened.features.push_back(feature.header.id);
        next->features.emplace_back(std::move(feature));

        opened.id = executions_.next<geometry::ExecutionIdTag>();
        opened.baseRevision = head;
        opened.display = DocumentDisplay{next->revisionId, importedDisplayMeshes(*append.brep, append.cancel)};
        opened.workingState = std::move(next);
        opened.changed = true;
    } catch (const std::exception& error) {
        CommandEvent failed = eventOf(command, execution, CommandStatus::failed, head);
        failed.code = "validation_failed";
        failed.message = error.what();
        recordCommandEvent(std::move(failed));
        result.status = CommandStatus::failed;
        result.revision = head;
        result.code = "validation_failed";
        result.message = error.what();
        return result;
    }

    result.warnings = append.warnings;
    if (append.uncertainty > opened.workingState->properties.tolerance.sewing)
        result.warnings.push_back(
            {1, "source_uncertainty_exceeds_sewing", "Imported uncertainty exceeds the document sewing tolerance"});
    transaction_ = std::move(opened);
    ++changeCounter_;
    CommandEvent event = eventOf(command, execution, CommandStatus::previewed, transaction_->workingState->revisionId);
    event.features = transaction_->features;
    event.bodies = transaction_->bodies;
    recordCommandEvent(std::move(event));
    result.succeeded = true;
    result.status = CommandStatus::previewed;
    result.revision = head;
    result.transaction = transaction_->id;
    return result;
}

}  // namespace morvi::document
