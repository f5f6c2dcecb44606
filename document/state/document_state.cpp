#include "document/state/document_state.h"

#include <tuple>

#include "document/records/world_frame.h"
#include "document/state/feature_dependency_graph.h"
#include "document/state/state_services.h"

namespace morvi::document {

namespace {

auto comparedMembers(const DocumentState& s) {
    return std::tie(s.documentId, s.revisionId, s.properties, s.originFrame, s.datums, s.features, s.folders,
                    s.rollbackMarker, s.collapsedClusters, s.closedFolders, s.bodies, s.bodyDisplay, s.materials,
                    s.bodyMaterials, s.variables, s.valueLinks, s.assemblyConstraints, s.explodes, s.motionStudies,
                    s.drawingTemplates, s.annotations, s.annotationSettings, s.hatches, s.partProperties,
                    s.selectedAnnotations, s.featureDisplay, s.retainedSuppressions, s.ancestryRecords,
                    s.resolutionRecords, s.selection, s.candidateReport, s.secondCandidateReport);
}

bool sameGraph(const std::shared_ptr<const FeatureDependencyGraph>& a,
               const std::shared_ptr<const FeatureDependencyGraph>& b) {
    if (a == b) return true;
    return a && b && *a == *b;
}

}  // namespace

DocumentState::DocumentState() : originFrame(worldFrame()) {}
DocumentState::DocumentState(const DocumentState&) = default;
DocumentState::DocumentState(DocumentState&&) noexcept = default;
DocumentState& DocumentState::operator=(const DocumentState&) = default;
DocumentState& DocumentState::operator=(DocumentState&&) noexcept = default;
DocumentState::~DocumentState() = default;

bool operator==(const DocumentState& a, const DocumentState& b) {
    return comparedMembers(a) == comparedMembers(b) && sameGraph(a.dependencyGraph, b.dependencyGraph) &&
           a.refreshedFeatures == b.refreshedFeatures && a.deferralBoundary == b.deferralBoundary &&
           a.deferredFeatures == b.deferredFeatures && a.identityHighWater == b.identityHighWater &&
           a.baseline == b.baseline;
}

std::optional<std::size_t> DocumentState::featureIndex(const FeatureId& feature) const {
    for (std::size_t i = 0; i < features.size(); ++i) {
        if (features[i].id() == feature) return i;
    }
    return std::nullopt;
}

const FeatureRecord* DocumentState::findFeature(const FeatureId& feature) const {
    const std::optional<std::size_t> index = featureIndex(feature);
    return index ? &features[*index] : nullptr;
}

FeatureRecord* DocumentState::findFeature(const FeatureId& feature) {
    const std::optional<std::size_t> index = featureIndex(feature);
    return index ? &features[*index] : nullptr;
}

bool DocumentState::isSuppressedByRebuild(const FeatureId& feature) const {
    const auto found = retainedSuppressions.find(feature);
    return found != retainedSuppressions.end() && found->second.kind == SuppressionKind::rebuild;
}

bool DocumentState::isFeatureActive(const FeatureId& feature) const {
    const std::optional<std::size_t> index = featureIndex(feature);
    if (!index || retainedSuppressions.contains(feature)) return false;
    if (!rollbackMarker) return true;
    const std::optional<std::size_t> marker = featureIndex(*rollbackMarker);
    return !marker || *index <= *marker;
}

std::vector<BrepBodyRecord> DocumentState::bodiesOf(const FeatureId& producer) const {
    std::vector<BrepBodyRecord> produced;
    for (const BrepBodyRecord& body : bodies) {
        if (body.producer == producer) produced.push_back(body);
    }
    return produced;
}

std::vector<FeatureId> DocumentState::dependentFeatures(const FeatureId& feature) const {
    if (dependencyGraph) return dependencyGraph->dependentsOf(feature);
    const auto services = stateServices();
    const FeatureDependencyGraph graph =
        requireService(services->buildFeatureDependencyGraph, "Feature dependency graph")(*this, false);
    return graph.dependentsOf(feature);
}

}  // namespace morvi::document
