#include "document/regeneration/reference_resolution.h"

#include <array>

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

}  // namespace morvi::document
