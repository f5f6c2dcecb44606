#include "document/regeneration/vertex_publication.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "topology/brep/body_faces.h"
#include "topology/brep/brep.h"
#include "topology/brep/face_edge_uses.h"
#include "topology/seams/seam_analysis.h"

namespace morvi::document {

namespace {

// The first feature with the body's producer identity, when it is a
// body-producing alternative holding a B-rep.
const FeatureRecord* countingProducerOf(const DocumentState& state, const BrepBodyRecord& body) {
    const FeatureRecord* producer = state.findFeature(body.producer);
    const BodyFeature* carrier = asBodyFeature(producer);
    return carrier != nullptr && carrier->brep ? producer : nullptr;
}

const topology::Brep& brepOf(const FeatureRecord& producer) { return *asBodyFeature(&producer)->brep; }

// The kernel identities every legacy-named body of the state exposes.
std::set<VertexId> legacyVertexSet(const DocumentState& state) {
    std::set<VertexId> legacy;
    for (const BrepBodyRecord& record : state.bodies) {
        if (!record.vertices.empty()) continue;
        const FeatureRecord* producer = countingProducerOf(state, record);
        if (producer == nullptr || brepOf(*producer).findBody(record.brepBody) == nullptr) continue;
        const std::set<VertexId> ids = bodyVertexIds(record, brepOf(*producer));
        legacy.insert(ids.begin(), ids.end());
    }
    return legacy;
}

// Components always; the other kinds that make no bodies never; body kinds
// from identity revision 2 on.
bool identityRevisionLeavesSeamsUnmapped(const FeatureRecord& producer) {
    const FeatureKind kind = producer.kind();
    if (isComponentKind(kind)) return true;
    return producesBodies(kind) && producer.header().identityRevision >= 2;
}

[[noreturn]] void failVertexMapping(const char* text) { throw std::invalid_argument(text); }

}  // namespace

bool publishesDocumentVertices(const FeatureRecord& feature) noexcept {
    const FeatureKind kind = feature.header().kind;
    const std::uint16_t naming = feature.header().topologyNamingVersion;
    switch (kind) {
        case FeatureKind::importedBrep:
            return naming >= 3;
        case FeatureKind::extrude:
            return naming >= 10;
        case FeatureKind::revolve:
            return naming >= 3;
        case FeatureKind::bodyBoolean:
            return naming >= 2;
        case FeatureKind::sketch:
        case FeatureKind::coordinateSystem:
        case FeatureKind::deleteBodies:
        case FeatureKind::saveBodies:
        case FeatureKind::splitLine:
            return false;
        default:
            return kindNumber(kind) >= 8 && kindNumber(kind) <= 49;
    }
}

std::set<VertexId> bodyVertexIds(const BrepBodyRecord& body, const topology::Brep& brep) {
    const topology::Body* kernelBody = brep.findBody(body.brepBody);
    if (kernelBody == nullptr) throw std::invalid_argument("Missing body in vertex publication");
    std::set<VertexId> vertices;
    for (const topology::Face* face : topology::bodyFaces(brep, *kernelBody)) {
        for (const topology::EdgeUse* use : topology::faceEdgeUses(brep, *face)) {
            const topology::Edge* edge = brep.findEdge(use->edge);
            if (edge == nullptr) continue;
            vertices.insert(edge->start);
            vertices.insert(edge->end);
        }
    }
    return vertices;
}

void publishBodyVertices(const DocumentState& state, BrepBodyRecord& body, const topology::Brep& brep,
                         const std::function<VertexId()>& nextVertexId, const BrepBodyRecord* previous,
                         bool reusePrevious, const std::set<VertexId>* seamVertices) {
    const std::set<VertexId> legacy = legacyVertexSet(state);
    std::set<VertexId> vertices = bodyVertexIds(body, brep);
    if (seamVertices != nullptr)
        for (const VertexId& seam : *seamVertices) vertices.erase(seam);

    // Kernel vertex to its previous identity, the last entry winning.
    std::map<VertexId, VertexId> kept;
    if (reusePrevious && previous != nullptr)
        for (const BrepBodyVertexEntry& entry : previous->vertices)
            kept.insert_or_assign(entry.brepVertex, entry.documentVertex);

    std::vector<BrepBodyVertexEntry> table;
    table.reserve(vertices.size());
    for (const VertexId& vertex : vertices) {
        VertexId identity;
        if (const auto found = kept.find(vertex); found != kept.end()) identity = found->second;
        if (!identity.isValid()) {
            do {
                identity = nextVertexId();
            } while (legacy.contains(identity));
        }
        table.push_back({identity, body.id, vertex});
    }
    body.vertices = std::move(table);
}

VertexId documentVertexOf(const FeatureRecord& producer, const BrepBodyRecord& body, const VertexId& kernelVertex) {
    if (body.vertices.empty()) return publishesDocumentVertices(producer) ? VertexId() : kernelVertex;
    for (const BrepBodyVertexEntry& entry : body.vertices)
        if (entry.brepVertex == kernelVertex) return entry.documentVertex;
    return {};
}

std::optional<LocatedVertex> locateModelEntity(const DocumentState& state, const VertexId& vertex) {
    std::optional<LocatedVertex> located;
    for (const BrepBodyRecord& record : state.bodies) {
        const FeatureRecord* producer = countingProducerOf(state, record);
        if (producer == nullptr) continue;
        const topology::Brep& brep = brepOf(*producer);
        std::optional<VertexId> kernel;
        if (record.vertices.empty()) {
            if (!publishesDocumentVertices(*producer) && brep.findBody(record.brepBody) != nullptr &&
                bodyVertexIds(record, brep).contains(vertex))
                kernel = vertex;
        } else {
            for (const BrepBodyVertexEntry& entry : record.vertices)
                if (entry.documentVertex == vertex) kernel = entry.brepVertex;
        }
        if (!kernel) continue;
        const topology::Vertex* found = brep.findVertex(*kernel);
        if (found == nullptr || located) return std::nullopt;
        const geometry::Transform3 placement = asBodyFeature(producer)->placement * record.placement;
        located = LocatedVertex{record.id, producer->id(), *kernel, placement.applyToPoint(found->position)};
    }
    return located;
}

void checkVertexMappings(const DocumentState& state) {
    std::set<VertexId> seen;
    std::set<VertexId> legacy;
    const std::uint64_t documentNamespace = state.documentId.namespaceWord();
    for (const BrepBodyRecord& record : state.bodies) {
        const FeatureRecord* producer = countingProducerOf(state, record);
        if (producer == nullptr) {
            if (!record.vertices.empty()) failVertexMapping("Vertex mapping has no producer");
            continue;
        }
        const topology::Brep& brep = brepOf(*producer);
        if (!publishesDocumentVertices(*producer)) {
            if (!record.vertices.empty()) failVertexMapping("Legacy feature has unsupported vertex naming");
            const std::set<VertexId> ids = bodyVertexIds(record, brep);
            legacy.insert(ids.begin(), ids.end());
            continue;
        }
        std::set<VertexId> remaining = bodyVertexIds(record, brep);
        for (const BrepBodyVertexEntry& entry : record.vertices) {
            const bool valid = entry.documentVertex.isValid() &&
                               entry.documentVertex.namespaceWord() == documentNamespace &&
                               entry.bodyRecord == record.id && seen.insert(entry.documentVertex).second &&
                               remaining.erase(entry.brepVertex) == 1;
            if (!valid) failVertexMapping("Invalid or duplicate document vertex mapping");
        }
        if (remaining.empty()) continue;
        if (!identityRevisionLeavesSeamsUnmapped(*producer)) failVertexMapping("Missing document vertex mapping");
        const topology::SeamAnalysis seams = topology::analyseFacePeriodicity(brep);
        for (const VertexId& vertex : remaining)
            if (!seams.seamVertices.contains(vertex)) failVertexMapping("Missing document vertex mapping");
    }
    for (const VertexId& vertex : seen)
        if (legacy.contains(vertex)) failVertexMapping("Document vertex conflicts with a legacy native reference");
}

}  // namespace morvi::document
