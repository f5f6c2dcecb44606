#include "application/ap242_import_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "application/document_processing_observer.h"
#include "document/dispatch/document.h"
#include "document/state/document_state.h"
#include "step/ap242/ap242_import.h"
#include "step/ap242/ap242_semantic_resolution.h"
#include "step/ap242/ap242_value_readers.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::application {
namespace {

// One flag and one poll counter serve every stage of one call.
class ImportCancellation {
public:
    explicit ImportCancellation(DocumentProcessingObserver* observer) : observer_(observer) {}

    // Empty without an observer, so that nothing is ever polled.
    std::function<bool()> stageCallback(DocumentProcessingStage stage) {
        if (observer_ == nullptr) return {};
        return [this, stage] {
            if (!requested_) {
                ++polls_;
                if (!observer_->progress(stage, polls_, 0)) requested_ = true;
            }
            return requested_;
        };
    }

    // False when the observer declines.
    bool poll(DocumentProcessingStage stage) {
        if (observer_ == nullptr) return true;
        if (observer_->progress(stage, 0, 0)) return true;
        requested_ = true;
        return false;
    }

    [[nodiscard]] bool requested() const { return requested_; }

private:
    DocumentProcessingObserver* observer_;
    bool requested_ = false;
    std::uint64_t polls_ = 0;
};

PrepareAp242ImportResult cancelledImport() {
    PrepareAp242ImportResult result;
    result.cancelled = true;
    return result;
}

bool hasError(const std::vector<Ap242Diagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Ap242Diagnostic& diagnostic) { return diagnostic.severity == 1; });
}

std::string importWarningCode(Ap242DiagnosticCode code) {
    switch (code) {
    case Ap242DiagnosticCode::ap214GeometryOnlyContentOmitted: return "ap214_geometry_only_content_omitted";
    case Ap242DiagnosticCode::ap203GeometryOnlyContentOmitted: return "ap203_geometry_only_content_omitted";
    default: return "step_import_warning";
    }
}

}  // namespace

// The whole-body limits: 8 million control points, 4 million knots and
// weights, 16 million references.
topology::BrepLimits ap242ImportBrepLimits() noexcept { return topology::wholeBodyBrepLimits(); }

std::vector<document::ImportedBodySource> importedBodySources(const Ap242ImportedModel& model) {
    std::vector<document::ImportedBodySource> sources;
    const auto& bodies = model.brep->storage.bodies;
    for (std::size_t k = 0; k < bodies.size(); ++k) {
        document::ImportedBodySource body;
        body.name = model.semantic.productName;
        if (bodies.size() >= 2) body.name += " " + std::to_string(k + 1);
        if (bodies[k].stepInstance) {
            body.stepInstance = bodies[k].stepInstance->value();
        } else if (k < model.semantic.solids.size()) {
            body.stepInstance = stepInstanceTag(model.semantic.solids[k])->value();
        }
        sources.push_back(std::move(body));
    }
    return sources;
}

PrepareAp242ImportResult Ap242ImportController::prepare(document::Document& document, const step::Part21Graph& graph,
                                                        const PrepareAp242ImportRequest& request,
                                                        DocumentProcessingObserver* observer) {
    const std::shared_ptr<const document::DocumentState> head = document.headState();
    topology::BrepValidationPolicy policy;
    policy.tolerance = head->properties.tolerance;

    ImportCancellation cancellation(observer);
    if (!cancellation.poll(DocumentProcessingStage::semanticResolution)) return cancelledImport();

    Ap242SemanticResolution resolution;
    try {
        resolution = resolveAp242Semantics(graph, cancellation.stageCallback(DocumentProcessingStage::semanticResolution));
    } catch (const std::exception&) {
        if (cancellation.requested()) return cancelledImport();
        throw;
    }
    if (!resolution.model || hasError(resolution.diagnostics)) {
        PrepareAp242ImportResult refused;
        refused.outcome.diagnostics = std::move(resolution.diagnostics);
        return refused;
    }

    std::optional<double> uncertainty;
    if (!resolution.model->contexts.empty()) uncertainty = resolution.model->contexts.front().uncertainty;
    if (uncertainty) {
        if (!std::isfinite(*uncertainty) || *uncertainty < 0.0)
            throw std::invalid_argument("Imported uncertainty must be finite and non-negative");
        policy.importedUncertainty = *uncertainty;
    }

    if (!cancellation.poll(DocumentProcessingStage::brepConstruction)) return cancelledImport();
    policy.cancel = cancellation.stageCallback(DocumentProcessingStage::brepValidation);
    const std::function<bool()> construction = cancellation.stageCallback(DocumentProcessingStage::brepConstruction);

    PrepareAp242ImportResult result;
    result.outcome = importAp242Model(graph, request.idNamespace, policy, ap242ImportBrepLimits(), construction);
    if (cancellation.requested()) {
        result.cancelled = true;
        return result;
    }
    if (!result.outcome.model || hasError(result.outcome.diagnostics)) return result;
    if (!cancellation.poll(DocumentProcessingStage::brepValidation)) {
        result.cancelled = true;
        return result;
    }

    const Ap242ImportedModel& model = *result.outcome.model;
    document::AppendImportedBrepFeatureCommand append;
    append.expectedRevision = request.expectedRevision;
    append.featureName = request.displayName.empty() ? model.semantic.productName : request.displayName;
    append.sourceFormat = 0;
    append.sourceName = request.sourceName;
    append.sourceIdentity = request.sourceIdentity;
    append.uncertainty = uncertainty.value_or(0.0);
    append.bodies = importedBodySources(model);
    append.brep = model.brep;
    append.placement = model.semantic.placement;
    for (const Ap242Diagnostic& diagnostic : result.outcome.diagnostics)
        if (diagnostic.severity == 0)
            append.warnings.push_back({1, importWarningCode(diagnostic.code), diagnostic.message});
    append.targetDocument = head->documentId;
    append.cancel = cancellation.stageCallback(DocumentProcessingStage::publication);

    if (!cancellation.poll(DocumentProcessingStage::publication)) {
        result.cancelled = true;
        return result;
    }
    document::DocumentCommand command;
    command.id = request.commandId;
    command.source = request.source;
    command.kind = std::move(append);
    result.commandResult = document.dispatch(command);
    result.cancelled = cancellation.requested() && !result.commandResult.succeeded;
    return result;
}

}  // namespace morvi::application
