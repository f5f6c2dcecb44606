// Reconcile of a state read from a model file or a checkpoint. Its stored
// B-reps are not rebuilt wholesale: features whose result was stored are
// evaluated again and digested against the stored result, features that
// modify existing bodies are evaluated again, and the rest are checked
// against their parameters.

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/persistence/content_object.h"
#include "core/persistence/model_document_limits.h"
#include "document/coordinate_systems/coordinate_frames.h"
#include "document/persistence/imported_feature_record.h"
#include "document/state/document_state.h"
#include "document/state/feature_dependency_graph.h"
#include "document/state/state_services.h"

namespace morvi::document {

namespace restored_reconcile_detail {
namespace {

bool isEvaluableResult(const FeatureRecord& record) {
    return record.as<ExtrusionFeature>() != nullptr || record.as<BodyBooleanFeature>() != nullptr ||
           record.as<EdgeFinishFeature>() != nullptr;
}

// The bodies a feature modifies in place: an extrusion's targets and
// combined body, a body Boolean's inputs, an edge finish's body.
bool modifiesInputBodies(const FeatureRecord& record) {
    if (const auto* extrusion = record.as<ExtrusionFeature>())
        return !extrusionTargetBodies(extrusion->parameters).empty();
    if (const auto* boolean = record.as<BodyBooleanFeature>())
        return boolean->parameters.base.isValid() || !boolean->parameters.tools.empty();
    if (const auto* finish = record.as<EdgeFinishFeature>()) return finish->parameters.body.isValid();
    return false;
}

class RestoredReconcile {
public:
    RestoredReconcile(DocumentState& state, std::span<const StoredResultEntry> stored,
                      RestoredPublicationMap* publications, RestoredResultCounters* counters, bool trustStoredResults)
        : state_(state),
          services_(stateServices()),
          s_(*services_),
          publications_(publications),
          counters_(counters),
          trustStoredResults_(trustStoredResults) {
        for (const StoredResultEntry& entry : stored) stored_.emplace(entry.feature, entry);
    }

    void run() {
        state_.assignFeatureDisplayNumbers();
        requireService(s_.recordReferenceRoots, "Reference root recording")(state_, nullptr);
        if (retryUnconfirmedSketches()) return;
        evaluateCoordinateSystems();

        std::vector<FeatureId> affected = state_.diff(state_.baseline.get(), false);
        const std::set<FeatureId> modifiers = publications_ != nullptr ? collectModifiers() : std::set<FeatureId>{};
        widenToStoredAndModifiers(affected, modifiers);

        state_.refreshedFeatures.clear();
        for (const FeatureId& feature : affected) visit(feature, modifiers.contains(feature));

        state_.assignBodyDisplayNumbers();
        requireService(s_.validateReferenceAncestry, "Reference ancestry check")(state_);
        state_.checkInvariants();
        if (!affected.empty()) state_.baseline.reset();
        state_.rememberBaseline();
    }

private:
    // An unconfirmed sketch held back by a failed rebuild is tried again on
    // restore, with everything that depends on it, by a full reconcile.
    bool retryUnconfirmedSketches() {
        std::vector<FeatureId> retried;
        for (const FeatureRecord& record : state_.features) {
            const auto* sketch = record.as<SketchFeature>();
            if (sketch != nullptr && sketch->unconfirmed && sketch->fallbackPlane &&
                state_.isSuppressedByRebuild(sketch->header.id))
                retried.push_back(sketch->header.id);
        }
        if (retried.empty()) return false;
        const auto& buildGraph = requireService(s_.buildFeatureDependencyGraph, "Feature dependency graph");
        auto previous = std::make_shared<DocumentState>(state_);
        previous->baseline.reset();
        previous->dependencyGraph = makeSharedDependencyGraph(buildGraph(*previous, true));
        for (const FeatureId& feature : buildGraph(state_, true).affectedFeatures(retried)) {
            if (state_.isSuppressedByRebuild(feature)) state_.retainedSuppressions.erase(feature);
        }
        state_.baseline = std::move(previous);
        state_.reconcile({}, nullptr);
        return true;
    }

    void evaluateCoordinateSystems() {
        for (FeatureRecord& record : state_.features) {
            auto* system = record.as<SecondaryCoordinateFeature>();
            if (system == nullptr || state_.retainedSuppressions.contains(system->header.id)) continue;
            *system = evaluateSecondaryCoordinate(state_, *system, false);
        }
    }

    std::set<FeatureId> collectModifiers() const {
        const auto& tracksLineage = requireService(s_.recordsBooleanLineage, "Topology lineage rule");
        std::set<FeatureId> modifiers;
        for (const BrepBodyRecord& body : state_.bodies) {
            const FeatureRecord* producer = state_.findFeature(body.producer);
            if (producer == nullptr || asBodyFeature(producer) == nullptr) continue;
            if (!tracksLineage(*producer) || state_.retainedSuppressions.contains(body.producer) ||
                !modifiesInputBodies(*producer))
                continue;
            modifiers.insert(body.producer);
        }
        return modifiers;
    }

    void widenToStoredAndModifiers(std::vector<FeatureId>& affected, const std::set<FeatureId>& modifiers) const {
        const std::set<FeatureId> listed(affected.begin(), affected.end());
        const auto missing = [&](const FeatureId& feature) { return !listed.contains(feature); };
        const bool storedMissing = std::any_of(stored_.begin(), stored_.end(), [&](const auto& entry) {
            return state_.findFeature(entry.first) != nullptr && missing(entry.first);
        });
        if (!storedMissing && std::none_of(modifiers.begin(), modifiers.end(), missing)) return;
        std::vector<FeatureId> widened;
        for (const FeatureRecord& record : state_.features) {
            const FeatureId& id = record.id();
            if (stored_.contains(id) || modifiers.contains(id) || listed.contains(id)) widened.push_back(id);
        }
        affected = std::move(widened);
    }

    void visit(const FeatureId& feature, bool modifier) {
        const FeatureRecord* record = state_.findFeature(feature);
        if (record == nullptr) return;
        const auto entry = stored_.find(feature);
        const bool hasEntry = entry != stored_.end();
        if (state_.retainedSuppressions.contains(feature)) {
            if (hasEntry)
                throw std::invalid_argument(
                    "A history record left the B-rep of a feature that does not rebuild to evaluation");
            return;
        }
        if (hasEntry || modifier) {
            evaluateAgain(feature, hasEntry ? &entry->second : nullptr);
        } else if (trustStoredResults_ && isEvaluableResult(*record) && asBodyFeature(record)->brep) {
            // trusted as stored
        } else if (!verifyAgainstParameters(feature, *record)) {
            return;
        }
        state_.refreshedFeatures.push_back(feature);
    }

    void evaluateAgain(const FeatureId& feature, const StoredResultEntry* entry) {
        const FeatureRecord& record = *state_.findFeature(feature);
        if (record.as<ExtrusionFeature>() != nullptr) {
            requireService(s_.reevaluateExtrusion, "Extrusion re-evaluation")(state_, feature);
        } else if (record.as<BodyBooleanFeature>() != nullptr) {
            requireService(s_.reevaluateBodyBoolean, "Body Boolean re-evaluation")(state_, feature);
        } else if (record.as<EdgeFinishFeature>() != nullptr) {
            requireService(s_.reevaluateEdgeFinish, "Edge finish re-evaluation")(state_, feature);
        } else {
            throw std::invalid_argument(
                "A history record left the B-rep of a feature without an evaluator to evaluation");
        }
        const BodyFeature* result = asBodyFeature(state_.findFeature(feature));
        if (result == nullptr || !result->brep)
            throw std::invalid_argument("A B-rep left to evaluation was not evaluated");
        if (entry == nullptr) return;
        if (counters_ != nullptr) {
            ++counters_->checked;
            const std::vector<std::uint8_t> encoded =
                topology::encodeImportedFeature(*result, state_.bodies, persistence::ModelDocumentLimits{});
            if (!(persistence::contentObjectKey(encoded) == entry->digest)) ++counters_->mismatched;
        }
        if (publications_ != nullptr) (*publications_)[entry->digest] = {entry->digest, result->brep};
    }

    // False for the kinds that are neither checked nor listed.
    bool verifyAgainstParameters(const FeatureId& feature, const FeatureRecord& record) {
        if (record.as<SketchFeature>() != nullptr) {
            requireService(s_.verifyRestoredSketch, "Restored sketch check")(state_, feature);
        } else if (record.as<ExtrusionFeature>() != nullptr) {
            requireService(s_.verifyExtrusionTopology, "Extrusion topology check")(state_, feature);
        } else if (record.as<BodyBooleanFeature>() != nullptr) {
            requireService(s_.verifyBodyBooleanTopology, "Body Boolean topology check")(state_, feature);
        } else if (record.as<EdgeFinishFeature>() != nullptr) {
            requireService(s_.verifyEdgeFinishTopology, "Edge finish topology check")(state_, feature);
        } else if (record.as<BodyInstanceFeature>() != nullptr) {
            requireService(s_.verifyBodyInstanceTopology, "Body operation topology check")(state_, feature);
        } else if (record.as<DeleteBodiesFeature>() != nullptr) {
            requireService(s_.refreshDeleteBody, "Delete Bodies refresh")(state_, feature);
        } else if (record.as<SaveBodiesFeature>() != nullptr) {
            requireService(s_.refreshSaveBodies, "Save Bodies refresh")(state_, feature);
        } else {
            return false;
        }
        return true;
    }

    DocumentState& state_;
    std::shared_ptr<const StateServices> services_;
    const StateServices& s_;
    std::map<FeatureId, StoredResultEntry> stored_;
    RestoredPublicationMap* publications_;
    RestoredResultCounters* counters_;
    bool trustStoredResults_;
};

}  // namespace
}  // namespace restored_reconcile_detail

void DocumentState::reconcileRestored(std::span<const StoredResultEntry> storedResults,
                                      RestoredPublicationMap* publications, RestoredResultCounters* counters,
                                      bool trustStoredResults) {
    restored_reconcile_detail::RestoredReconcile(*this, storedResults, publications, counters, trustStoredResults)
        .run();
}

}  // namespace morvi::document
