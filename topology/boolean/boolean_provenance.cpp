#include "topology/boolean/boolean_provenance.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "topology/brep/brep.h"

namespace morvi::topology {

namespace {

using SourceSet = std::set<EntitySource>;

// The face bounds' edge uses of a face, in order.
template <class Visit>
void forEachEdgeUse(const Brep& brep, const Face& face, Visit&& visit) {
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
        if (loop == nullptr) continue;
        for (const EdgeUseId& useId : loop->edgeUses) {
            if (const EdgeUse* use = brep.findEdgeUse(useId)) visit(*use);
        }
    }
}

std::set<ResultEntity> bodyEntities(const Brep& brep, const Body& body) {
    std::set<ResultEntity> entities;
    for (const ShellId& shellId : body.shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const FaceId& faceId : shell->faces) {
            entities.insert(faceId);
            const Face* face = brep.findFace(faceId);
            if (face == nullptr) continue;
            forEachEdgeUse(brep, *face, [&](const EdgeUse& use) {
                entities.insert(use.edge);
                if (const Edge* edge = brep.findEdge(use.edge)) {
                    entities.insert(edge->start);
                    entities.insert(edge->end);
                }
            });
        }
    }
    return entities;
}

}  // namespace

std::vector<EntitySource> collectOperandSources(std::span<const SolidUnionOperand> operands) {
    std::vector<EntitySource> sources;
    for (const SolidUnionOperand& operand : operands) {
        if (operand.brep == nullptr) continue;
        const Body* body = operand.brep->findBody(operand.body);
        if (body == nullptr) continue;
        for (const ResultEntity& entity : bodyEntities(*operand.brep, *body))
            sources.push_back({operand.identity, entity});
    }
    std::sort(sources.begin(), sources.end());
    if (std::adjacent_find(sources.begin(), sources.end()) != sources.end())
        throw std::invalid_argument("Duplicate Boolean operand identity");
    return sources;
}

void resolveResultProvenance(SolidUnionResult& result) {
    if (!result.settled() || result.provenanceResolved) return;
    if (result.definitive) {
        result.entityProvenance.clear();
        result.provenanceResolved = true;
        return;
    }
    const Brep& brep = *result.brep;
    std::map<ResultEntity, SourceSet> sources;
    for (const ResultFaceSource& origin : result.faceSources)
        sources[origin.resultFace].insert({origin.operand, origin.sourceFace});
    for (const Face& face : brep.storage.faces) {
        const SourceSet faceSources = sources[face.id];
        if (faceSources.empty()) throw std::invalid_argument("Reconstructed Boolean face has no source");
        forEachEdgeUse(brep, face,
                       [&](const EdgeUse& use) { sources[use.edge].insert(faceSources.begin(), faceSources.end()); });
    }
    for (const Edge& edge : brep.storage.edges) {
        const SourceSet edgeSources = sources[edge.id];
        sources[edge.start].insert(edgeSources.begin(), edgeSources.end());
        sources[edge.end].insert(edgeSources.begin(), edgeSources.end());
    }
    std::set<ResultEntity> entities;
    for (const Face& face : brep.storage.faces) entities.insert(face.id);
    for (const Edge& edge : brep.storage.edges) entities.insert(edge.id);
    for (const Vertex& vertex : brep.storage.vertices) entities.insert(vertex.id);
    std::vector<EntityProvenance> provenance;
    for (const ResultEntity& entity : entities) {
        const auto found = sources.find(entity);
        if (found == sources.end() || found->second.empty())
            throw std::invalid_argument("Reconstructed Boolean boundary has no source");
        provenance.push_back({entity, std::vector<EntitySource>(found->second.begin(), found->second.end()), true});
    }
    result.entityProvenance = std::move(provenance);
    result.provenanceResolved = true;
}

}  // namespace morvi::topology
