#include "document/features/feature_predicates.h"

#include "document/features/feature_record.h"

namespace morvi::document {

namespace {

bool consumesSourceBodies(FeatureKind kind) noexcept {
    const std::uint32_t k = kindNumber(kind);
    return (k >= 22 && k <= 24) || (k >= 26 && k <= 29) || (k >= 31 && k <= 34) || k == 39 || (k >= 41 && k <= 47);
}

}  // namespace

std::vector<BodyId> featureInputBodies(const FeatureRecord* record) {
    if (record == nullptr) return {};
    if (const auto* extrusion = record->as<ExtrusionFeature>()) return extrusionTargetBodies(extrusion->parameters);
    if (const auto* boolean = record->as<BodyBooleanFeature>()) return boolean->parameters.sortedInputs();
    if (const auto* finish = record->as<EdgeFinishFeature>()) return {finish->parameters.body};
    if (const auto* deletion = record->as<DeleteBodiesFeature>()) return deletion->parameters.sources;
    if (const auto* instance = record->as<BodyInstanceFeature>()) {
        if (consumesSourceBodies(instance->header.kind)) return instance->parameters.sources;
    }
    return {};
}

bool isExternalMemberKind(std::uint8_t kind) noexcept { return kind >= 5 && kind <= 12; }

bool relationNeedsSchema21(std::uint8_t kind, std::size_t memberCount) noexcept {
    if (kind >= 11 && kind <= 14) return true;
    return (kind == 7 || kind == 8) && memberCount == 2;
}

}  // namespace morvi::document
