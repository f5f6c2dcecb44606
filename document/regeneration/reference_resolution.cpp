#include "document/regeneration/reference_resolution.h"

#include <algorithm>
#include <array>

#include "document/features/feature_predicates.h"
#include "document/features/feature_record.h"
#include "document/sketch/sketch_feature.h"
#include "document/state/document_state.h"

namespace morvi::document {

namespace {

constexpr std::array<std::string_view, 8> outcomeNames = {
    "authored",  "inherited-unchanged",    "missing-evidence", "changed-support",
    "ambiguous", "unsupported-body-chain", "invalid-result",   "root-matched",
};

bool resolvedOutcome(ResolutionOutcome outcome) noexcept {
    return outcome == ResolutionOutcome::authored || outcome == ResolutionOutcome::inheritedUnchanged ||
           outcome == ResolutionOutcome::rootMatched;
}

bool isUnconfirmedSketchOnFallback(const FeatureRecord* feature) {
    const auto* sketch = feature != nullptr ? feature->as<SketchFeature>() : nullptr;
    return sketch != nullptr && sketch->unconfirmed && sketch->fallbackPlane.has_value();
}

// Operations that turn each source body into exactly one output body.
bool isOneToOneBodyOperation(FeatureKind kind) noexcept {
    switch (kind) {
        case FeatureKind::offsetFaces:
        case FeatureKind::moveFaces:
        case FeatureKind::deleteFaces:
        case FeatureKind::moveBodies:
        case FeatureKind::draft:
        case FeatureKind::rotateFace:
        case FeatureKind::shell:
        case FeatureKind::scaleBodies:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string_view resolutionOutcomeName(std::uint8_t code) noexcept {
    return code < outcomeNames.size() ? outcomeNames[code] : outcomeNames[6];
}

std::string_view resolutionOutcomeName(ResolutionOutcome outcome) noexcept {
    return resolutionOutcomeName(static_cast<std::uint8_t>(outcome));
}

bool hasTemporaryNewBody(const ReferenceResolution& record) noexcept {
    return !record.authoredTargets.empty() && record.resolvedTargets.empty() &&
           record.bodyOutcome == ResolutionOutcome::invalidResult;
}

bool hasTemporaryNewBody(const DocumentState& state, const FeatureId& feature) {
    const auto found = state.resolutionRecords.find(feature);
    return found != state.resolutionRecords.end() && hasTemporaryNewBody(found->second);
}

bool hasFailedResolution(const ReferenceResolution& record, const FeatureRecord* feature) {
    if (!resolvedOutcome(record.supportOutcome) && !isUnconfirmedSketchOnFallback(feature)) return true;
    if (resolvedOutcome(record.bodyOutcome)) return false;
    return !hasTemporaryNewBody(record);
}

bool hasFailedResolution(const DocumentState& state, const FeatureId& feature) {
    const auto found = state.resolutionRecords.find(feature);
    if (found == state.resolutionRecords.end()) return false;
    return hasFailedResolution(found->second, state.findFeature(feature));
}

std::vector<BodyId> bodyChainInputs(const FeatureRecord* feature, const BodyId& output) {
    if (const auto* operation = feature != nullptr ? feature->as<BodyInstanceFeature>() : nullptr;
        operation != nullptr && isOneToOneBodyOperation(feature->kind())) {
        const std::vector<BodyId>& outputs = operation->bodies;
        const std::vector<BodyId>& sources = operation->parameters.sources;
        if (!outputs.empty() && outputs.size() == sources.size()) {
            const auto at = std::find(outputs.begin(), outputs.end(), output);
            if (at != outputs.end()) return {sources[static_cast<std::size_t>(at - outputs.begin())]};
        }
    }
    if (const auto* boolean = feature != nullptr ? feature->as<BodyBooleanFeature>() : nullptr;
        boolean != nullptr && boolean->parameters.operation == 1)
        return {boolean->parameters.base};
    return featureInputBodies(feature);
}

}  // namespace morvi::document
