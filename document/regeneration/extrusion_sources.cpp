#include "document/regeneration/extrusion_sources.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "document/features/feature_record.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"

namespace morvi::document {

namespace {

bool isExactIdentity(const geometry::Transform3& placement) {
    return placement.entries() == geometry::Transform3::identity().entries();
}

}  // namespace

const FeatureRecord* findSourceSketch(const DocumentState& state, const FeatureId& sketch) {
    return findSketchBefore(state, sketch, state.features.size());
}

const FeatureRecord* findSketchBefore(const DocumentState& state, const FeatureId& sketch, std::size_t featureCount) {
    const std::size_t count = std::min(featureCount, state.features.size());
    for (std::size_t i = 0; i < count; ++i) {
        const FeatureRecord& record = state.features[i];
        if (record.id() == sketch) return record.as<SketchFeature>() != nullptr ? &record : nullptr;
    }
    return nullptr;
}

std::pair<double, double> depthInterval(const ExtrusionParameters& p) noexcept {
    if (p.midPlane) return {-p.depth / 2.0, p.depth / 2.0};
    if (p.reversed) return {-p.depth, 0.0};
    return {0.0, p.depth};
}

std::pair<double, double> combineInterval(const DocumentState& state, const ExtrusionParameters& parameters,
                                          std::size_t featureIndex) {
    const std::pair<double, double> own = depthInterval(parameters);
    if (!parameters.combineBody) return own;
    const BodyId& target = *parameters.combineBody;
    const BrepBodyRecord* body = findBodyRecord(state, target);
    if (body == nullptr || !isExactIdentity(body->placement))
        throw std::invalid_argument("Combine target is unavailable or transformed");

    const ExtrusionFeature* producer = nullptr;
    std::size_t producerIndex = 0;
    const std::size_t count = std::min(featureIndex, state.features.size());
    for (std::size_t i = 0; i < count; ++i) {
        const FeatureRecord& record = state.features[i];
        const auto* extrusion = record.as<ExtrusionFeature>();
        if (extrusion == nullptr) continue;
        if (record.id() == body->producer) {
            producer = extrusion;
            producerIndex = i;
        }
        if (state.isFeatureActive(record.id()) && extrusion->parameters.combineBody == target)
            throwCombineTargetConsumed(state, target);
    }
    if (producer == nullptr || producer->parameters.profile != parameters.profile ||
        producer->parameters.profileKey != parameters.profileKey || !isExactIdentity(producer->placement))
        throw std::invalid_argument("Combine requires an untransformed extrusion of this same sketch profile");
    const std::pair<double, double> earlier = combineInterval(state, producer->parameters, producerIndex);
    return {std::min(own.first, earlier.first), std::max(own.second, earlier.second)};
}

void throwCombineTargetConsumed(const DocumentState& state, const BodyId& target) {
    std::string message = "Combine target has already been consumed";
    if (const std::optional<std::string> replaced = replacedBodyMessage(state, target)) message += ": " + *replaced;
    throw std::invalid_argument(message);
}

}  // namespace morvi::document
