#include "document/regeneration/seam_entities.h"

#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "topology/brep/brep.h"
#include "topology/seams/seam_analysis.h"

namespace morvi::document {

namespace {

constexpr std::uint8_t kSeamlessIdentityRevision = 2;

}  // namespace

SeamEntities featureSeamEntities(const FeatureRecord& feature, const topology::Brep& brep) {
    const FeatureHeader& header = feature.header();
    // Only kinds that produce bodies have seams.
    if (!producesBodies(header.kind) || header.identityRevision < kSeamlessIdentityRevision) return {};
    topology::SeamAnalysis analysis = topology::analyseFacePeriodicity(brep);
    return {std::move(analysis.seamEdges), std::move(analysis.seamVertices)};
}

SeamEntities bodySeamEntities(const DocumentState& state, const BrepBodyRecord& body) {
    const FeatureRecord* producer = state.findFeature(body.producer);
    const BodyFeature* carrier = asBodyFeature(producer);
    if (carrier == nullptr || !carrier->brep) return {};
    return featureSeamEntities(*producer, *carrier->brep);
}

}  // namespace morvi::document
