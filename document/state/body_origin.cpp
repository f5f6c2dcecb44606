#include "document/state/body_origin.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "document/features/feature_predicates.h"
#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "geometry/ids/stable_id_text.h"

namespace morvi::document {

namespace {

bool takesAsInput(const FeatureRecord& feature, const BodyId& body) {
    const std::vector<BodyId> inputs = featureInputBodies(&feature);
    return std::find(inputs.begin(), inputs.end(), body) != inputs.end();
}

}  // namespace

const BrepBodyRecord* findBodyRecord(const DocumentState& state, const BodyId& body) {
    for (const BrepBodyRecord& record : state.bodies)
        if (record.id == body) return &record;
    return nullptr;
}

BodyOrigin bodyOrigin(const DocumentState& state, const BodyId& body, std::size_t featureCount) {
    BodyOrigin origin;
    if (!body.isValid()) return origin;
    origin.body = findBodyRecord(state, body);
    if (origin.body == nullptr) return origin;
    const std::size_t count = std::min(featureCount, state.features.size());
    const FeatureRecord* producer = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const FeatureRecord& feature = state.features[i];
        if (!state.isFeatureActive(feature.id())) continue;
        if (takesAsInput(feature, body)) {
            origin.status = BodyOriginStatus::consumed;
            return origin;
        }
        const BodyFeature* carrier = asBodyFeature(&feature);
        if (producer == nullptr && carrier != nullptr && carrier->brep && feature.id() == origin.body->producer)
            producer = &feature;
    }
    origin.status = producer != nullptr ? BodyOriginStatus::available : BodyOriginStatus::unavailable;
    origin.producer = producer;
    return origin;
}

std::size_t activeFeatureCount(const DocumentState& state) {
    if (!state.rollbackMarker) return state.features.size();
    const std::optional<std::size_t> marker = state.featureIndex(*state.rollbackMarker);
    return marker ? *marker + 1 : state.features.size();
}

std::optional<std::string> replacedBodyMessage(const DocumentState& state, const BodyId& body) {
    for (const FeatureRecord& feature : state.features) {
        if (!state.isFeatureActive(feature.id()) || !takesAsInput(feature, body)) continue;
        const BodyFeature* carrier = asBodyFeature(&feature);
        if (carrier == nullptr || carrier->bodies.empty()) return std::nullopt;
        // Follow the chain of replacements to the body that stands now.
        BodyId current = carrier->bodies.front();
        for (std::size_t step = 0; step < state.features.size(); ++step) {
            const BodyOrigin origin = bodyOrigin(state, current, state.features.size());
            if (origin.status != BodyOriginStatus::consumed) break;
            const FeatureRecord* next = nullptr;
            for (const FeatureRecord& later : state.features)
                if (state.isFeatureActive(later.id()) && takesAsInput(later, current)) next = &later;
            const BodyFeature* nextCarrier = asBodyFeature(next);
            if (nextCarrier == nullptr || nextCarrier->bodies.empty()) break;
            current = nextCarrier->bodies.front();
        }
        return "Body " + geometry::stableIdText(body) + " was replaced by feature " +
               geometry::stableIdText(feature.id()) + "; its current result is body " +
               geometry::stableIdText(current) + " in the same namespace.";
    }
    return std::nullopt;
}

std::uint64_t nextRegenerationId(DocumentState& state) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t revision = state.revisionId.value();
    if (revision == largest) throw std::overflow_error("Regeneration identity sequence exhausted");
    const std::uint64_t value = std::max(state.identityHighWater, revision + 1);
    if (value == 0 || value == largest) throw std::overflow_error("Regeneration identity sequence exhausted");
    state.identityHighWater = value + 1;
    return value;
}

}  // namespace morvi::document
