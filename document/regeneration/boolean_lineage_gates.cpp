#include "document/regeneration/boolean_lineage_gates.h"

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "document/features/feature_predicates.h"
#include "document/features/feature_record.h"
#include "document/regeneration/lineage_validation.h"
#include "document/state/document_state.h"

namespace morvi::document {

namespace {

struct LineageThresholds {
    std::optional<std::uint16_t> records;   // none: never
    std::optional<std::uint16_t> complete;  // none: never
};

LineageThresholds lineageThresholdsOf(FeatureKind kind) noexcept {
    switch (kind) {
        case FeatureKind::extrude:
            return {11, 12};
        case FeatureKind::revolve:
            return {4, 5};
        case FeatureKind::bodyBoolean:
            return {3, 4};
        case FeatureKind::chamfer:
        case FeatureKind::fillet:
        case FeatureKind::hole:
        case FeatureKind::rib:
        case FeatureKind::emboss:
            return {0, 0};
        case FeatureKind::sweep:
        case FeatureKind::loft:
        case FeatureKind::sheetMetalBase:
            return {0, std::nullopt};
        default:
            return {};
    }
}

bool reaches(const std::optional<std::uint16_t>& threshold, std::uint16_t naming) noexcept {
    return threshold.has_value() && naming >= *threshold;
}

}  // namespace

bool recordsBooleanLineage(const FeatureRecord& feature) {
    return reaches(lineageThresholdsOf(feature.kind()).records, feature.header().topologyNamingVersion);
}

bool matchesCompleteConstruction(const FeatureRecord& feature) {
    return reaches(lineageThresholdsOf(feature.kind()).complete, feature.header().topologyNamingVersion);
}

void checkLineageNamingVersions(const DocumentState& state) {
    for (const BrepBodyRecord& body : state.bodies) {
        const FeatureRecord* producer = state.findFeature(body.producer);
        const bool recording = producer != nullptr && recordsBooleanLineage(*producer);
        const bool hasInputs = recording && !featureInputBodies(producer).empty();
        const bool suppressed = state.retainedSuppressions.contains(body.producer);
        if ((body.lineage && !recording) || (!suppressed && body.lineage.has_value() != hasInputs))
            throw std::invalid_argument("Boolean lineage does not match the feature naming version");
        if (body.lineage) validateLineage(body, *body.lineage);
    }
}

}  // namespace morvi::document
