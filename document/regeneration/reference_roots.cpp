#include "document/regeneration/reference_roots.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "document/features/feature_predicates.h"
#include "document/features/feature_record.h"
#include "document/refresh/face_signatures.h"
#include "document/regeneration/feature_ancestry.h"
#include "document/regeneration/operation_references.h"
#include "document/regeneration/reference_resolution.h"
#include "document/state/document_state.h"

namespace morvi::document {

namespace {

std::map<FaceId, FaceKey> firstFaceRoots(const DocumentState& state) {
    std::map<FaceId, FaceKey> roots;
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyFaceEntry& entry : body.faces) roots.try_emplace(entry.documentFace, entry.key);
    }
    return roots;
}

std::map<BodyId, const BrepBodyRecord*> firstBodyRecords(const DocumentState& state) {
    std::map<BodyId, const BrepBodyRecord*> bodies;
    for (const BrepBodyRecord& body : state.bodies) bodies.try_emplace(body.id, &body);
    return bodies;
}

struct NewlyRooted {
    std::set<std::size_t> bodies;                              // by position
    std::set<std::pair<std::size_t, std::size_t>> faces;       // body and face position
};

NewlyRooted rootBodiesAndFaces(DocumentState& state, const DocumentState* previous) {
    NewlyRooted rooted;
    std::map<BodyId, BodyId> previousBodyRoots;
    std::map<FaceId, FaceKey> previousFaceRoots;
    if (previous != nullptr) {
        for (const BrepBodyRecord& body : previous->bodies) previousBodyRoots.try_emplace(body.id, body.rootBody);
        previousFaceRoots = firstFaceRoots(*previous);
    }
    for (std::size_t b = 0; b < state.bodies.size(); ++b) {
        BrepBodyRecord& body = state.bodies[b];
        if (!body.rootBody.isValid()) {
            rooted.bodies.insert(b);
            const auto found = previousBodyRoots.find(body.id);
            body.rootBody = found != previousBodyRoots.end() && found->second.isValid() ? found->second : body.id;
        }
        for (std::size_t f = 0; f < body.faces.size(); ++f) {
            BrepBodyFaceEntry& face = body.faces[f];
            if (face.key.rootFace.isValid()) continue;
            rooted.faces.insert({b, f});
            const auto found = previousFaceRoots.find(face.documentFace);
            const FaceKey before = found != previousFaceRoots.end() ? found->second : FaceKey{};
            face.key.rootFace = before.rootFace.isValid() ? before.rootFace : face.documentFace;
            face.key.rootBody = before.rootBody.isValid() ? before.rootBody : body.rootBody;
        }
    }
    return rooted;
}

void rootsFromAncestry(DocumentState& state, const NewlyRooted& rooted) {
    const std::map<FaceId, FaceKey> faceRoots = firstFaceRoots(state);
    std::map<BodyId, BodyId> bodyRoots;
    for (const BrepBodyRecord& body : state.bodies) bodyRoots.try_emplace(body.id, body.rootBody);
    for (std::size_t b = 0; b < state.bodies.size(); ++b) {
        BrepBodyRecord& body = state.bodies[b];
        const auto ancestry = state.ancestryRecords.find(body.producer);
        if (ancestry == state.ancestryRecords.end()) continue;
        if (rooted.bodies.contains(b)) {
            std::set<BodyId> roots;
            for (const BodyId& input : bodyChainInputs(state.findFeature(body.producer), body.id)) {
                if (const auto found = bodyRoots.find(input); found != bodyRoots.end()) roots.insert(found->second);
            }
            if (roots.size() == 1) body.rootBody = *roots.begin();
        }
        for (std::size_t f = 0; f < body.faces.size(); ++f) {
            if (!rooted.faces.contains({b, f})) continue;
            std::set<FaceKey> pairs;
            for (const FaceAncestry& entry : ancestry->second.faces) {
                if (std::find(entry.outputs.begin(), entry.outputs.end(), body.faces[f].documentFace) ==
                    entry.outputs.end())
                    continue;
                for (const FaceId& input : entry.inputs) {
                    if (const auto found = faceRoots.find(input); found != faceRoots.end()) pairs.insert(found->second);
                }
            }
            if (pairs.size() == 1) body.faces[f].key = *pairs.begin();
        }
    }
}

std::vector<BodyId> solidFeatureTargets(const FeatureRecord& feature) {
    // A malformed Boolean names no targets here: recording raises nothing.
    try {
        return featureInputBodies(&feature);
    } catch (const std::invalid_argument&) {
        return {};
    }
}

void recordTargets(ReferenceResolution& record, const std::vector<BodyId>& targets,
                   const std::map<BodyId, const BrepBodyRecord*>& bodies) {
    if (record.authoredTargets.empty()) {
        record.authoredTargets = targets;
        record.resolvedTargets = targets;
    }
    if (!record.targetRoots.empty()) return;
    for (const BodyId& target : record.authoredTargets) {
        const auto found = bodies.find(target);
        record.targetRoots.push_back(found != bodies.end() ? found->second->rootBody : target);
    }
}

void recordEdgeWitnesses(const DocumentState& state, ReferenceResolution& record, const std::vector<EdgeId>& edges) {
    if (!record.edgeWitnesses.empty()) return;
    for (const EdgeId& edge : edges) record.edgeWitnesses.push_back({edge, edgeFaceSignature(state, edge)});
}

void recordFaceWitnesses(ReferenceResolution& record, const std::vector<FaceId>& faces,
                         const std::map<FaceId, FaceKey>& faceRoots) {
    if (!record.faceWitnesses.empty()) return;
    const BodyId firstTargetRoot = record.targetRoots.empty() ? BodyId() : record.targetRoots.front();
    for (const FaceId& face : faces) {
        const auto found = faceRoots.find(face);
        if (found != faceRoots.end()) {
            record.faceWitnesses.push_back({face, found->second.rootFace, found->second.rootBody});
        } else {
            record.faceWitnesses.push_back({face, face, firstTargetRoot});
        }
    }
}

void recordSketchSupport(const DocumentState& state, ReferenceResolution& record, const FaceId& support) {
    const auto holder = [&](const FaceId& face) -> std::pair<const BrepBodyRecord*, const BrepBodyFaceEntry*> {
        for (const BrepBodyRecord& body : state.bodies) {
            for (const BrepBodyFaceEntry& entry : body.faces) {
                if (entry.documentFace == face) return {&body, &entry};
            }
        }
        return {nullptr, nullptr};
    };
    if (!record.authoredFace.isValid()) {
        record.authoredFace = support;
        record.resolvedFace = support;
        if (const auto [body, entry] = holder(support); body != nullptr) {
            record.authoredBody = body->id;
            record.authoredProducer = body->producer;
        }
    }
    if (record.rootFace.isValid()) return;
    if (const auto [body, entry] = holder(record.authoredFace); entry != nullptr) {
        record.rootFace = entry->key.rootFace;
        record.rootBody = entry->key.rootBody;
    }
}

void recordResolutions(DocumentState& state) {
    const std::map<FaceId, FaceKey> faceRoots = firstFaceRoots(state);
    const std::map<BodyId, const BrepBodyRecord*> bodies = firstBodyRecords(state);
    for (const FeatureRecord& feature : state.features) {
        const FeatureId& id = feature.id();
        if (const auto* sketch = feature.as<SketchFeature>()) {
            if (const auto* face = std::get_if<FaceSupport>(&sketch->support))
                recordSketchSupport(state, state.resolutionRecords[id], face->face);
            continue;
        }
        if (feature.as<ExtrusionFeature>() != nullptr || feature.as<BodyBooleanFeature>() != nullptr ||
            feature.as<EdgeFinishFeature>() != nullptr) {
            recordTargets(state.resolutionRecords[id], solidFeatureTargets(feature), bodies);
            continue;
        }
        if (const BodyOperationParameters* parameters = operationParameters(feature)) {
            ReferenceResolution& record = state.resolutionRecords[id];
            recordTargets(record, operationBodyReferences(*parameters), bodies);
            recordFaceWitnesses(record, operationFaceReferences(*parameters), faceRoots);
            recordEdgeWitnesses(state, record, operationEdgeReferences(*parameters));
            continue;
        }
        if (const auto* system = feature.as<SecondaryCoordinateFeature>()) {
            const std::vector<EdgeId> edges = coordinateSystemEdgeReferences(*system);
            if (edges.empty()) {
                state.resolutionRecords.erase(id);
            } else {
                recordEdgeWitnesses(state, state.resolutionRecords[id], edges);
            }
        }
    }
}

}  // namespace

void recordReferenceRoots(DocumentState& state, const DocumentState* previous) {
    const NewlyRooted rooted = rootBodiesAndFaces(state, previous);
    rootsFromAncestry(state, rooted);
    recordResolutions(state);
}

}  // namespace morvi::document
