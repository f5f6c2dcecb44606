// The features an edit affects: what reconcile refreshes, in dependency
// order. Presentation (names, permissions, shown flags, dimension labels,
// display units, tessellation values) never makes a feature affected.

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "document/features/feature_predicates.h"
#include "document/features/without_presentation.h"
#include "document/refresh/body_record_lookup.h"
#include "document/regeneration/reference_resolution.h"
#include "document/state/document_state.h"
#include "document/state/feature_dependency_graph.h"
#include "document/state/state_services.h"

namespace morvi::document {

namespace {

using BodiesByProducer = std::map<FeatureId, std::vector<const BrepBodyRecord*>>;

BodiesByProducer bodiesByProducer(const DocumentState& state) {
    BodiesByProducer bodies;
    for (const BrepBodyRecord& body : state.bodies) bodies[body.producer].push_back(&body);
    return bodies;
}

const std::vector<const BrepBodyRecord*>& producedBy(const BodiesByProducer& bodies, const FeatureId& feature) {
    static const std::vector<const BrepBodyRecord*> none;
    const auto found = bodies.find(feature);
    return found == bodies.end() ? none : found->second;
}

bool sameBodies(const std::vector<const BrepBodyRecord*>& a, const std::vector<const BrepBodyRecord*>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const BrepBodyRecord* x, const BrepBodyRecord* y) { return *x == *y; });
}

std::map<FeatureId, std::size_t> featurePositions(const DocumentState& state) {
    std::map<FeatureId, std::size_t> positions;
    for (std::size_t i = 0; i < state.features.size(); ++i) positions.emplace(state.features[i].id(), i);
    return positions;
}

// Changes of the document that touch every feature: its identity, the
// modelling tolerances, the storage units, the origin and the datums.
bool globalMembersDiffer(const DocumentState& state, const DocumentState& baseline) {
    return state.documentId != baseline.documentId || state.properties.tolerance != baseline.properties.tolerance ||
           state.properties.lengthStorageUnit != baseline.properties.lengthStorageUnit ||
           state.properties.angleStorageUnit != baseline.properties.angleStorageUnit ||
           state.originFrame != baseline.originFrame || state.datums != baseline.datums;
}

bool recordsDiffer(const FeatureRecord& a, const FeatureRecord& b) {
    // Equal records stay equal without their presentation.
    if (a == b) return false;
    return withoutPresentation(a) != withoutPresentation(b);
}

bool sameSuppression(const DocumentState& state, const DocumentState& baseline, const FeatureId& feature) {
    const auto a = state.retainedSuppressions.find(feature);
    const auto b = baseline.retainedSuppressions.find(feature);
    const bool inA = a != state.retainedSuppressions.end();
    const bool inB = b != baseline.retainedSuppressions.end();
    if (inA != inB) return false;
    return !inA || a->second == b->second;
}

class Difference {
public:
    Difference(DocumentState& state, const DocumentState* baseline, bool propagate, const StateServices& services)
        : state_(state), baseline_(baseline), propagate_(propagate), services_(services) {}

    std::vector<FeatureId> run() {
        storeDependencyGraph();
        const FeatureDependencyGraph& graph = *state_.dependencyGraph;
        globalChange_ = baseline_ == nullptr || globalMembersDiffer(state_, *baseline_);
        positions_ = featurePositions(state_);
        stateBodies_ = bodiesByProducer(state_);
        if (baseline_ != nullptr) {
            baselinePositions_ = featurePositions(*baseline_);
            baselineBodies_ = bodiesByProducer(*baseline_);
        }

        collectChangedFeatures();
        if (!state_.deferralBoundary) {
            for (const FeatureId& deferred : state_.deferredFeatures) {
                if (positions_.contains(deferred)) add(deferred);
            }
        }
        const bool orderChanged = baseline_ != nullptr && !sameFeatureOrder();
        prefix_ = baseline_ != nullptr && !globalChange_ ? unchangedPrefix() : 0;

        const bool anything = !changed_.empty() || orderChanged;
        if (propagate_ && baseline_ != nullptr && anything) {
            propagateThroughProducedGeometry();
            addUnconfirmedSketches();
        }
        std::vector<FeatureId> affected = graph.affectedFeatures(changed_);
        if (propagate_) affected = closeOverSharedInputs(std::move(affected));
        return affected;
    }

private:
    void storeDependencyGraph() {
        FeatureDependencyGraph built =
            requireService(services_.buildFeatureDependencyGraph, "Feature dependency graph")(state_, propagate_);
        if (baseline_ != nullptr && baseline_->dependencyGraph && *baseline_->dependencyGraph == built) {
            state_.dependencyGraph = baseline_->dependencyGraph;
        } else {
            state_.dependencyGraph = makeSharedDependencyGraph(std::move(built));
        }
    }

    bool add(const FeatureId& feature) {
        if (!listed_.insert(feature).second) return false;
        changed_.push_back(feature);
        return true;
    }

    bool isActive(const FeatureId& feature, std::size_t position) const {
        if (state_.retainedSuppressions.contains(feature)) return false;
        if (!state_.rollbackMarker) return true;
        const auto marker = positions_.find(*state_.rollbackMarker);
        return marker == positions_.end() || position <= marker->second;
    }

    bool featureChanged(const FeatureRecord& record, std::size_t position) const {
        if (globalChange_) return true;
        const FeatureId& id = record.id();
        const auto old = baselinePositions_.find(id);
        if (old == baselinePositions_.end()) return true;
        if (!sameSuppression(state_, *baseline_, id)) return true;
        if (recordsDiffer(record, baseline_->features[old->second])) return true;
        if (!sameBodies(producedBy(stateBodies_, id), producedBy(baselineBodies_, id))) return true;
        static const std::vector<FeatureId> none;
        const std::vector<FeatureId>& oldDependencies =
            baseline_->dependencyGraph ? baseline_->dependencyGraph->dependenciesOf(id) : none;
        if (state_.dependencyGraph->dependenciesOf(id) != oldDependencies) return true;

        if (state_.rollbackMarker != baseline_->rollbackMarker) return false;
        if (state_.isSuppressedByRebuild(id)) return true;
        if (!isActive(id, position)) return false;
        const auto resolution = state_.resolutionRecords.find(id);
        if (resolution != state_.resolutionRecords.end() && hasFailedResolution(resolution->second, &record))
            return true;
        return requireService(services_.hasMissingInputs, "Feature input")(state_, id);
    }

    void collectChangedFeatures() {
        for (std::size_t i = 0; i < state_.features.size(); ++i) {
            const FeatureRecord& record = state_.features[i];
            if (featureChanged(record, i)) add(record.id());
        }
    }

    bool sameFeatureOrder() const {
        const auto& a = state_.features;
        const auto& b = baseline_->features;
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const FeatureRecord& x, const FeatureRecord& y) { return x.id() == y.id(); });
    }

    std::size_t unchangedPrefix() const {
        const auto& a = state_.features;
        const auto& b = baseline_->features;
        std::size_t prefix = 0;
        while (prefix < a.size() && prefix < b.size() && a[prefix].id() == b[prefix].id() &&
               !listed_.contains(a[prefix].id()))
            ++prefix;
        return prefix;
    }

    bool outsidePrefix(const FeatureId& feature) const {
        const auto at = positions_.find(feature);
        return at != positions_.end() && at->second >= prefix_;
    }

    // The baseline's features at positions where the state lists another
    // feature or none, and the state's features there.
    std::vector<FeatureId> displacedFeatures() const {
        std::vector<FeatureId> displaced;
        const auto& a = state_.features;
        const auto& b = baseline_->features;
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (i < a.size() && a[i].id() == b[i].id()) continue;
            displaced.push_back(b[i].id());
            if (i < a.size()) displaced.push_back(a[i].id());
        }
        return displaced;
    }

    // Grows the changed list by the features that used faces or bodies a
    // changed feature produces or produced, until nothing more is added.
    void propagateThroughProducedGeometry() {
        const std::vector<FeatureId> displaced = displacedFeatures();
        bool grew = true;
        while (grew) {
            grew = false;
            std::set<FeatureId> reach;
            for (const FeatureId& f : state_.dependencyGraph->affectedFeatures(changed_)) reach.insert(f);
            if (baseline_->dependencyGraph) {
                for (const FeatureId& f : baseline_->dependencyGraph->affectedFeatures(changed_)) reach.insert(f);
            }
            reach.insert(displaced.begin(), displaced.end());

            std::set<BodyId> roots;
            std::set<FaceKey> keys;
            for (const DocumentState* s : bothStates()) {
                for (const BrepBodyRecord& body : s->bodies) {
                    if (!reach.contains(body.producer)) continue;
                    // A zero root or key names nothing: new bodies and faces
                    // all carry it, so it would tie unrelated features.
                    if (body.rootBody.isValid()) roots.insert(body.rootBody);
                    for (const BrepBodyFaceEntry& face : body.faces) {
                        if (!face.key.isZero()) keys.insert(face.key);
                    }
                }
            }

            for (const FeatureRecord& record : state_.features) {
                const auto* extrusion = record.as<ExtrusionFeature>();
                if (extrusion == nullptr || !outsidePrefix(record.id())) continue;
                const ExtrusionParameters& p = extrusion->parameters;
                if ((p.primaryUpToFace() && keys.contains(p.limitFaceKey)) ||
                    (p.oppositeUpToFace() && keys.contains(p.oppositeLimitFaceKey)))
                    grew |= add(record.id());
            }

            for (const auto& [feature, resolution] : state_.resolutionRecords) {
                if (!outsidePrefix(feature)) continue;
                if (usesProducedGeometry(resolution, keys, roots)) grew |= add(feature);
            }

            std::set<BodyId> descendants;
            for (const DocumentState* s : bothStates()) {
                for (const BrepBodyRecord& body : s->bodies) {
                    if (roots.contains(body.rootBody)) descendants.insert(body.id);
                }
            }
            if (descendants.empty()) continue;
            for (const FeatureRecord& record : state_.features) {
                const auto* sketch = record.as<SketchFeature>();
                if (sketch == nullptr || !outsidePrefix(record.id())) continue;
                if (referencesAnyBody(*sketch, descendants)) grew |= add(record.id());
            }
        }
    }

    std::array<const DocumentState*, 2> bothStates() const { return {&state_, baseline_}; }

    // The support's root pair, the chosen faces' root pairs, the pairs of the
    // chosen edges' face signatures and the targets' root bodies.
    static bool usesProducedGeometry(const ReferenceResolution& resolution, const std::set<FaceKey>& keys,
                                     const std::set<BodyId>& roots) {
        if (keys.contains(FaceKey{resolution.rootFace, resolution.rootBody})) return true;
        for (const FaceWitness& witness : resolution.faceWitnesses) {
            if (keys.contains(FaceKey{witness.rootFace, witness.rootBody})) return true;
        }
        for (const EdgeWitness& witness : resolution.edgeWitnesses) {
            for (const FaceKey& key : witness.signature) {
                if (keys.contains(key)) return true;
            }
        }
        return std::any_of(resolution.targetRoots.begin(), resolution.targetRoots.end(),
                           [&](const BodyId& body) { return roots.contains(body); });
    }

    bool referencesAnyBody(const SketchFeature& sketch, const std::set<BodyId>& bodies) const {
        const auto& externalReferences =
            requireService(services_.sketchExternalReferences, "Sketch external reference");
        for (const SketchExternalReference& reference : externalReferences(sketch)) {
            std::optional<HoldingBody> holder;
            for (const DocumentState* s : bothStates()) {
                holder = reference.edge
                             ? bodyRecordHolding(*s, retagged<geometry::EdgeIdTag>(reference.entity))
                             : bodyRecordHoldingVertex(*s, retagged<geometry::VertexIdTag>(reference.entity));
                if (holder) break;
            }
            if (holder && bodies.contains(holder->body)) return true;
        }
        return false;
    }

    // Sketches on their fallback plane (not on a face) may have a support
    // again once anything changed.
    void addUnconfirmedSketches() {
        for (const FeatureRecord& record : state_.features) {
            const auto* sketch = record.as<SketchFeature>();
            if (sketch == nullptr || !sketch->unconfirmed || std::holds_alternative<FaceSupport>(sketch->support))
                continue;
            if (outsidePrefix(record.id())) changed_.push_back(record.id());
        }
    }

    std::vector<BodyId> inputBodiesIn(const DocumentState& s, const std::map<FeatureId, std::size_t>& positions,
                                      const FeatureId& feature) const {
        const auto at = positions.find(feature);
        if (at == positions.end()) return {};
        return featureInputBodies(&s.features[at->second]);
    }

    // Features that take one of the input bodies of an affected feature are
    // affected too, until that closes.
    std::vector<FeatureId> closeOverSharedInputs(std::vector<FeatureId> affected) const {
        const FeatureDependencyGraph& graph = *state_.dependencyGraph;
        // Nothing affected takes no inputs that others could share.
        if (affected.empty()) return affected;
        while (true) {
            std::set<BodyId> inputs;
            for (const FeatureId& feature : affected) {
                for (const BodyId& body : inputBodiesIn(state_, positions_, feature)) inputs.insert(body);
                if (baseline_ == nullptr) continue;
                for (const BodyId& body : inputBodiesIn(*baseline_, baselinePositions_, feature)) inputs.insert(body);
            }
            std::vector<FeatureId> widened = affected;
            for (std::size_t i = prefix_; i < state_.features.size(); ++i) {
                const std::vector<BodyId> own = featureInputBodies(&state_.features[i]);
                if (std::any_of(own.begin(), own.end(), [&](const BodyId& body) { return inputs.contains(body); }))
                    widened.push_back(state_.features[i].id());
            }
            std::vector<FeatureId> next = graph.affectedFeatures(widened);
            if (next == affected) return affected;
            affected = std::move(next);
        }
    }

    DocumentState& state_;
    const DocumentState* baseline_;
    bool propagate_;
    const StateServices& services_;
    bool globalChange_ = false;
    std::size_t prefix_ = 0;
    std::map<FeatureId, std::size_t> positions_;
    std::map<FeatureId, std::size_t> baselinePositions_;
    BodiesByProducer stateBodies_;
    BodiesByProducer baselineBodies_;
    std::vector<FeatureId> changed_;
    std::set<FeatureId> listed_;
};

}  // namespace

std::vector<FeatureId> DocumentState::diff(const DocumentState* baseline, bool propagate) {
    const std::shared_ptr<const StateServices> services = stateServices();
    return Difference(*this, baseline, propagate, *services).run();
}

}  // namespace morvi::document
