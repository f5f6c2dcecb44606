#include "document/regeneration/ancestry_recording.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/features/feature_predicates.h"
#include "document/features/feature_record.h"
#include "document/regeneration/face_evidence.h"
#include "document/regeneration/face_support.h"
#include "document/regeneration/feature_ancestry.h"
#include "document/regeneration/reference_resolution.h"
#include "document/regeneration/reference_roots.h"
#include "document/state/document_state.h"

namespace morvi::document {

namespace {

const FeatureRecord* lastFeatureWithId(const DocumentState& state, const FeatureId& feature) {
    for (auto it = state.features.rbegin(); it != state.features.rend(); ++it) {
        if (it->id() == feature) return &*it;
    }
    return nullptr;
}

struct IndexedFace {
    const BrepBodyRecord* body;
    const BrepBodyFaceEntry* entry;
    FaceKey roots;  // as they stood before the final roots
};

// The single root body of the chain inputs, else the body's own identity.
BodyId chainRootBody(const std::map<BodyId, const BrepBodyRecord*>& bodies, const FeatureRecord& feature,
                     const BrepBodyRecord& body, bool fallBackToIdentity) {
    std::set<BodyId> roots;
    for (const BodyId& input : bodyChainInputs(&feature, body.id)) {
        const auto found = bodies.find(input);
        if (found == bodies.end()) continue;
        const BrepBodyRecord& record = *found->second;
        roots.insert(fallBackToIdentity && !record.rootBody.isValid() ? record.id : record.rootBody);
    }
    return roots.size() == 1 ? *roots.begin() : body.id;
}

std::map<BodyId, const BrepBodyRecord*> firstBodies(const DocumentState& state) {
    std::map<BodyId, const BrepBodyRecord*> bodies;
    for (const BrepBodyRecord& body : state.bodies) bodies.try_emplace(body.id, &body);
    return bodies;
}

[[noreturn]] void refuseAncestryLimit(const std::string& detail) {
    throw std::invalid_argument("ancestry_limit_exceeded: " + detail);
}

class AncestryRecorder {
public:
    AncestryRecorder(DocumentState& state, const FeatureRecord& feature, std::span<const FaceEvidence> evidence)
        : state_(state), feature_(feature), evidence_(evidence) {}

    FeatureAncestry record() {
        const BodyFeature& carrier = *asBodyFeature(&feature_);
        FeatureAncestry ancestry;
        ancestry.inputs = featureInputBodies(&feature_);
        ancestry.outputs = carrier.bodies;
        ancestry.revision = state_.revisionId;
        ancestry.tolerance = state_.properties.tolerance.linear;
        indexFaces(ancestry);
        addResultEntries(ancestry);
        markSplits(ancestry);
        if (!evidence_.empty()) addConsumedInputs(ancestry);
        if (ancestry.faces.size() > maxAncestryFaceEntries)
            refuseAncestryLimit("the result and its consumed input faces make " +
                                std::to_string(ancestry.faces.size()) + " face ancestry entries, above the " +
                                std::to_string(maxAncestryFaceEntries) + " a feature can record");
        return ancestry;
    }

private:
    void indexFaces(const FeatureAncestry& ancestry) {
        for (const FaceEvidence& record : evidence_) evidenceByFace_[record.resultFace].push_back(&record);
        const std::map<BodyId, const BrepBodyRecord*> bodies = firstBodies(state_);
        for (const BodyId& input : ancestry.inputs) {
            const auto found = bodies.find(input);
            if (found == bodies.end() || inputFaces_.contains(input)) continue;
            auto& byKernel = inputFaces_[input];
            for (const BrepBodyFaceEntry& entry : found->second->faces)
                byKernel[entry.brepFace].push_back(entry.documentFace);
        }
        for (const BrepBodyRecord& body : state_.bodies) {
            for (const BrepBodyFaceEntry& entry : body.faces)
                allFaces_.try_emplace(entry.documentFace, IndexedFace{&body, &entry, entry.key});
        }
    }

    std::vector<FaceId> inputFacesOf(const BrepBodyFaceEntry& face) const {
        std::vector<FaceId> inputs;
        const auto records = evidenceByFace_.find(face.brepFace);
        if (records == evidenceByFace_.end()) return inputs;
        for (const FaceEvidence* record : records->second) {
            const auto body = inputFaces_.find(record->operand);
            if (body == inputFaces_.end()) continue;
            const auto faces = body->second.find(record->operandFace);
            if (faces != body->second.end()) inputs.insert(inputs.end(), faces->second.begin(), faces->second.end());
        }
        std::sort(inputs.begin(), inputs.end());
        inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
        return inputs;
    }

    bool evidenceNamesItself(const BrepBodyRecord& body, const BrepBodyFaceEntry& face) const {
        const auto records = evidenceByFace_.find(face.brepFace);
        if (records == evidenceByFace_.end()) return false;
        return std::any_of(records->second.begin(), records->second.end(),
                           [&](const FaceEvidence* record) { return record->operand == body.id; });
    }

    ResolutionOutcome singleSourceEvolution(const FaceId& input, const BrepBodyRecord& body,
                                            const BrepBodyFaceEntry& face) const {
        const auto source = allFaces_.find(input);
        if (source == allFaces_.end()) return ResolutionOutcome::changedSupport;
        const FaceGeometry before = faceGeometry(state_, *source->second.body, *source->second.entry);
        const FaceGeometry after = faceGeometry(state_, body, face);
        return supportUnchanged(before, after, state_.properties.tolerance, false)
                   ? ResolutionOutcome::inheritedUnchanged
                   : ResolutionOutcome::changedSupport;
    }

    void addResultEntries(FeatureAncestry& ancestry) const {
        const std::map<BodyId, const BrepBodyRecord*> bodies = firstBodies(state_);
        for (const BodyId& output : ancestry.outputs) {
            const auto found = bodies.find(output);
            if (found == bodies.end()) continue;
            const BrepBodyRecord& body = *found->second;
            for (const BrepBodyFaceEntry& face : body.faces) {
                FaceAncestry entry;
                entry.outputs = {face.documentFace};
                entry.inputs = inputFacesOf(face);
                if (entry.inputs.size() > maxAncestryFaceLinks)
                    refuseAncestryLimit("result face " + std::to_string(face.documentFace.namespaceWord()) + ":" +
                                        std::to_string(face.documentFace.value()) + " descends from " +
                                        std::to_string(entry.inputs.size()) + " input faces, above the " +
                                        std::to_string(maxAncestryFaceLinks) + " one face can record");
                if (entry.inputs.size() == 1) {
                    entry.evolution = singleSourceEvolution(entry.inputs.front(), body, face);
                } else if (entry.inputs.size() >= 2) {
                    entry.evolution = ResolutionOutcome::invalidResult;
                } else if (ancestry.inputs.empty() || evidenceNamesItself(body, face)) {
                    entry.evolution = ResolutionOutcome::missingEvidence;
                }
                ancestry.faces.push_back(std::move(entry));
            }
        }
    }

    static void markSplits(FeatureAncestry& ancestry) {
        std::map<FaceId, std::size_t> listings;
        for (const FaceAncestry& entry : ancestry.faces) {
            for (const FaceId& input : entry.inputs) ++listings[input];
        }
        for (FaceAncestry& entry : ancestry.faces) {
            if (entry.inputs.size() == 1 && listings[entry.inputs.front()] > 1)
                entry.evolution = ResolutionOutcome::unsupportedBodyChain;
        }
    }

    void addConsumedInputs(FeatureAncestry& ancestry) const {
        std::set<FaceId> listed;
        for (const FaceAncestry& entry : ancestry.faces) listed.insert(entry.inputs.begin(), entry.inputs.end());
        const std::map<BodyId, const BrepBodyRecord*> bodies = firstBodies(state_);
        for (const BodyId& input : ancestry.inputs) {
            const auto found = bodies.find(input);
            if (found == bodies.end()) continue;
            for (const BrepBodyFaceEntry& face : found->second->faces) {
                if (listed.contains(face.documentFace)) continue;
                FaceAncestry entry;
                entry.inputs = {face.documentFace};
                entry.evolution = ResolutionOutcome::ambiguous;
                ancestry.faces.push_back(std::move(entry));
            }
        }
    }

    DocumentState& state_;
    const FeatureRecord& feature_;
    std::span<const FaceEvidence> evidence_;
    std::map<FaceId, std::vector<const FaceEvidence*>> evidenceByFace_;
    std::map<BodyId, std::map<FaceId, std::vector<FaceId>>> inputFaces_;
    std::map<FaceId, IndexedFace> allFaces_;
};

void assignFinalRoots(DocumentState& state, const FeatureRecord& feature, const FeatureAncestry& ancestry) {
    std::map<FaceId, std::vector<const FaceAncestry*>> entriesByOutput;
    for (const FaceAncestry& entry : ancestry.faces) {
        for (const FaceId& output : entry.outputs) entriesByOutput[output].push_back(&entry);
    }
    std::map<FaceId, FaceKey> faceRoots;
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyFaceEntry& entry : body.faces) faceRoots.try_emplace(entry.documentFace, entry.key);
    }
    std::vector<BodyId> bodyRoots;
    const std::map<BodyId, const BrepBodyRecord*> bodies = firstBodies(state);
    for (const BrepBodyRecord& body : state.bodies) {
        if (body.producer == feature.id()) bodyRoots.push_back(chainRootBody(bodies, feature, body, false));
    }
    std::size_t next = 0;
    for (BrepBodyRecord& body : state.bodies) {
        if (body.producer != feature.id()) continue;
        body.rootBody = bodyRoots[next++];
        for (BrepBodyFaceEntry& face : body.faces) {
            std::set<FaceKey> pairs;
            if (const auto entries = entriesByOutput.find(face.documentFace); entries != entriesByOutput.end()) {
                for (const FaceAncestry* entry : entries->second) {
                    for (const FaceId& input : entry->inputs) {
                        if (const auto roots = faceRoots.find(input); roots != faceRoots.end())
                            pairs.insert(roots->second);
                    }
                }
            }
            if (pairs.size() == 1) {
                face.key = *pairs.begin();
            } else if (pairs.size() > 1) {
                face.key = {face.documentFace, body.rootBody};
            }
        }
    }
}

}  // namespace

void recordFeatureAncestry(DocumentState& state, const FeatureId& feature, std::span<const FaceEvidence> evidence) {
    const FeatureRecord* record = lastFeatureWithId(state, feature);
    if (record == nullptr || asBodyFeature(record) == nullptr) return;

    const std::map<BodyId, const BrepBodyRecord*> bodies = firstBodies(state);
    std::vector<BodyId> provisional;
    for (const BrepBodyRecord& body : state.bodies) {
        if (body.producer == feature) provisional.push_back(chainRootBody(bodies, *record, body, true));
    }
    std::size_t next = 0;
    for (BrepBodyRecord& body : state.bodies) {
        if (body.producer == feature) body.rootBody = provisional[next++];
    }
    recordReferenceRoots(state, nullptr);

    FeatureAncestry ancestry = AncestryRecorder(state, *record, evidence).record();
    assignFinalRoots(state, *record, ancestry);
    state.ancestryRecords[feature] = std::move(ancestry);
}

}  // namespace morvi::document
