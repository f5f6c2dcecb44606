// The invariant gate of a document state: the document-wide stages, in their
// fixed order, around the per-feature stage. The first violation throws; the
// state is never touched.

#include <map>
#include <set>
#include <stdexcept>

#include "document/state/document_state.h"
#include "document/state/invariants/invariant_context.h"
#include "document/state/state_services.h"
#include "document/text/scalar_text.h"

namespace morvi::document {

namespace invariants {

void failInvariant(const char* text) { throw std::invalid_argument(text); }

namespace {

constexpr const char* originFeatureName = "Origin / Coordinate System";
constexpr std::size_t canonicalDatumCount = 7;

void checkFeatureVersions(const DocumentState& state, const StateServices& services) {
    const auto& checkVersion = requireService(services.checkFeatureVersion, "Feature version table");
    for (const FeatureRecord& record : state.features) {
        const FeatureHeader& header = record.header();  // a valueless record throws bad_variant_access
        checkVersion(header.kind, {header.parameterSchema, header.evaluatorVersion, header.topologyNamingVersion});
    }
}

void checkCanonicalDatums(const DocumentState& state) {
    std::set<EntityId> identities;
    std::set<std::int32_t> types;
    for (const DatumRecord& datum : state.datums) {
        identities.insert(datum.id);
        types.insert(datum.type);
    }
    if (state.datums.size() != canonicalDatumCount || identities.size() != canonicalDatumCount ||
        types.size() != canonicalDatumCount)
        failInvariant("Document must own one stable record for every canonical datum");
    for (const DatumRecord& datum : state.datums) {
        if (!datum.id.isValid()) failInvariant("Document datum ID must be valid");
    }
}

void checkUniqueIdentities(const DocumentState& state) {
    std::set<FeatureId> features;
    for (const FeatureRecord& record : state.features) {
        if (!features.insert(record.id()).second) failInvariant("Document entity IDs must be unique");
    }
    std::set<BodyId> bodies;
    for (const BrepBodyRecord& body : state.bodies) {
        if (!bodies.insert(body.id).second) failInvariant("Document entity IDs must be unique");
    }
}

void checkOriginFeature(const DocumentState& state) {
    if (state.features.empty()) failInvariant("Document origin feature is missing");
    const auto* origin = state.features.front().as<OriginFeature>();
    if (origin == nullptr || origin->header.kind != FeatureKind::origin || !origin->header.id.isValid() ||
        origin->header.name != originFeatureName || origin->header.deletable || origin->header.suppressible ||
        origin->header.movable)
        failInvariant("Document origin feature is invalid");
    for (std::size_t i = 0; i < canonicalDatumCount; ++i) {
        if (origin->datums[i] != state.datums[i].id)
            failInvariant("Document origin feature datum references are invalid");
    }
    std::size_t origins = 0;
    for (const FeatureRecord& record : state.features) {
        if (record.kind() == FeatureKind::origin) ++origins;
    }
    if (origins != 1) failInvariant("Document must contain exactly one origin feature");
}

void checkFeatureTree(const DocumentState& state, const std::map<FeatureId, std::size_t>& positions) {
    if (state.rollbackMarker && !positions.contains(*state.rollbackMarker))
        failInvariant("Feature tree position is invalid");
    for (const auto& [feature, suppression] : state.retainedSuppressions) {
        const auto position = positions.find(feature);
        const FeatureRecord* record = position == positions.end() ? nullptr : &state.features[position->second];
        const bool knownKind =
            suppression.kind == SuppressionKind::user || suppression.kind == SuppressionKind::rebuild;
        if (record == nullptr || !record->header().suppressible || !scalarLengthWithin(suppression.reason, 0, 512) ||
            !knownKind)
            failInvariant("Invalid retained feature suppression");
    }
    for (const FeatureId& cluster : state.collapsedClusters) {
        if (!positions.contains(cluster)) failInvariant("Collapsed feature-tree cluster is invalid");
    }
}

void checkFolders(const DocumentState& state, const std::map<FeatureId, std::size_t>& positions) {
    std::set<FeatureFolderId> folders;
    std::set<FeatureId> foldered;
    for (const FeatureFolder& folder : state.folders) {
        if (!folder.id.isValid() || !folders.insert(folder.id).second || !scalarLengthWithin(folder.name, 1, 120) ||
            !scalarLengthWithin(folder.description, 0, 1000) || folder.members.empty())
            failInvariant("Feature folder boundary is invalid");
        std::size_t previous = 0;
        for (std::size_t i = 0; i < folder.members.size(); ++i) {
            const auto position = positions.find(folder.members[i]);
            if (position == positions.end() || !foldered.insert(folder.members[i]).second ||
                (i > 0 && position->second != previous + 1))
                failInvariant("Feature folder members must be unique and contiguous");
            previous = position->second;
        }
    }
    for (const FeatureFolderId& closed : state.closedFolders) {
        if (!folders.contains(closed)) failInvariant("Closed feature-tree folder is invalid");
    }
}

void checkDrawingAndPartRecords(const DocumentState& state, const StateServices& services) {
    requireService(services.validateDrawingSheets, "Drawing sheet check")(state);
    requireService(services.validateDrawingViews, "Drawing view check")(state);
    requireService(services.validatePartsLists, "Parts list check")(state);
    state.partProperties.validate();
}

void checkBodyRecords(const DocumentState& state) {
    for (const BrepBodyRecord& body : state.bodies) {
        if (!body.id.isValid() || !body.producer.isValid()) failInvariant("B-rep body boundary ID is invalid");
        if (!body.brepBody.isValid()) continue;
        for (const BrepBodyFaceEntry& face : body.faces) {
            if (!face.documentFace.isValid() || face.bodyRecord != body.id || !face.brepFace.isValid())
                failInvariant("Document topology mapping is invalid");
        }
        for (const BrepBodyEdgeEntry& edge : body.edges) {
            if (!edge.documentEdge.isValid() || edge.bodyRecord != body.id || !edge.brepEdge.isValid())
                failInvariant("Document topology mapping is invalid");
        }
    }
}

void checkSelection(const DocumentState& state, const StateServices& services) {
    if (state.selection.empty()) return;
    const auto& resolves = requireService(services.resolvesReference, "Reference resolution");
    for (const EntityReference& reference : state.selection) {
        if (!resolves(state, reference)) failInvariant("Document selection is invalid");
    }
}

}  // namespace
}  // namespace invariants

void DocumentState::checkInvariants() const {
    using namespace invariants;
    const std::shared_ptr<const StateServices> services = stateServices();
    checkFeatureVersions(*this, *services);
    if (!documentId.isValid() || !revisionId.isValid()) failInvariant("Document and revision IDs must be valid");
    properties.validate();
    if (!(originFrame.toTransform().determinant() > 0.0)) failInvariant("Document origin frame must be right-handed");
    checkCanonicalDatums(*this);
    checkUniqueIdentities(*this);
    checkOriginFeature(*this);

    std::map<FeatureId, std::size_t> positions;
    for (std::size_t i = 0; i < features.size(); ++i) positions.emplace(features[i].id(), i);
    checkFeatureTree(*this, positions);
    checkFolders(*this, positions);

    InvariantContext context{*this, *services, {}, {}, {}, {}, {}};
    for (const DatumRecord& datum : datums) context.datumPool.insert(datum.id);
    for (const BrepBodyRecord& body : bodies) context.bodyProducers.emplace(body.id, body.producer);
    checkDrawingAndPartRecords(*this, *services);
    for (std::size_t i = 1; i < features.size(); ++i) invariants::checkFeatureInvariants(context, features[i]);

    checkBodyRecords(*this);
    requireService(services->validateVertexMapping, "Vertex mapping check")(*this);
    requireService(services->checkLineageNamingVersions, "Boolean lineage check")(*this);
    checkSelection(*this, *services);
    if (!candidateReport.success || !secondCandidateReport.success)
        failInvariant("Candidate reports must record success");
}

}  // namespace morvi::document
