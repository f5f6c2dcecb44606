#include "document/regeneration/body_operation_sources.h"

#include <stdexcept>

#include "document/features/feature_record.h"
#include "document/regeneration/body_operation_checks.h"
#include "document/regeneration/feature_version_table.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"

namespace morvi::document {

topology::SolidUnionOperand resolveBodyOperationSource(const DocumentState& state, const BodyId& body,
                                                       std::size_t featureIndex, bool requireSolid) {
    const BodyOrigin origin = bodyOrigin(state, body, featureIndex);
    switch (origin.status) {
        case BodyOriginStatus::available:
            break;
        case BodyOriginStatus::missing:
            throw std::invalid_argument("body_operation_source_missing: a chosen body no longer exists");
        case BodyOriginStatus::consumed:
            throw std::invalid_argument("body_operation_source_consumed: choose an active result body");
        default:
            throw std::invalid_argument("body_operation_source_unavailable: choose bodies created before this feature");
    }
    const BodyFeature& producer = *asBodyFeature(origin.producer);
    const topology::Body* kernelBody = producer.brep->findBody(origin.body->brepBody);
    const bool hasShell = kernelBody != nullptr && !kernelBody->shells.empty();
    if (requireSolid && !(hasShell && kernelBody->solid))
        throw std::invalid_argument("body_operation_source_not_solid: choose solid bodies");
    if (!hasShell) throw std::invalid_argument("body_operation_source_empty: the body has no faces");
    return {topology::IdentityWords::of(body), producer.brep, origin.body->brepBody,
            producer.placement * origin.body->placement};
}

namespace {

template <class Feature>
void checkVersionKindAndParameters(const Feature& feature, FeatureKind expected) {
    requireFeatureVersion(feature.header.kind, feature.header.version());
    if (feature.header.kind != expected) throw std::invalid_argument("body_operation_kind_invalid");
    checkBodyOperationParameters(expected, feature.parameters);
}

}  // namespace

void checkDeleteBodySources(const DocumentState& state, const DeleteBodiesFeature& feature, std::size_t featureIndex) {
    checkVersionKindAndParameters(feature, FeatureKind::deleteBodies);
    // The first Delete Body removed solids only.
    const bool solidsOnly = feature.header.evaluatorVersion == 0;
    for (const BodyId& source : feature.parameters.sources)
        (void)resolveBodyOperationSource(state, source, featureIndex, solidsOnly);
}

void checkSaveBodiesSources(const DocumentState& state, const SaveBodiesFeature& feature, std::size_t featureIndex) {
    checkVersionKindAndParameters(feature, FeatureKind::saveBodies);
    if (!feature.targetDocument.isValid())
        throw std::invalid_argument("body_save_target_missing: the saved model is unknown");
    for (const BodyId& source : feature.parameters.sources)
        (void)resolveBodyOperationSource(state, source, featureIndex, true);
}

void checkDeleteBodyFeature(const DocumentState& state, const FeatureId& feature) {
    for (std::size_t i = 0; i < state.features.size(); ++i) {
        const FeatureRecord& record = state.features[i];
        if (record.id() != feature) continue;
        if (const auto* deletion = record.as<DeleteBodiesFeature>()) checkDeleteBodySources(state, *deletion, i);
    }
}

void checkSaveBodiesFeature(const DocumentState& state, const FeatureId& feature) {
    for (std::size_t i = 0; i < state.features.size(); ++i) {
        const FeatureRecord& record = state.features[i];
        if (record.id() != feature) continue;
        if (const auto* save = record.as<SaveBodiesFeature>()) checkSaveBodiesSources(state, *save, i);
    }
}

}  // namespace morvi::document
