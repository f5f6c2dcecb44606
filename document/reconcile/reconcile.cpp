// Reconcile after an edit: the document-wide validators, the refresh of the
// features the edit affects in dependency order, and the closing checks,
// after which the state is remembered as the next edit's baseline.

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <string>

#include "document/coordinate_systems/coordinate_frames.h"
#include "document/reconcile/extrusion_region_keys.h"
#include "document/reconcile/sketch_support_following.h"
#include "document/state/document_state.h"
#include "document/state/feature_dependency_graph.h"
#include "document/state/state_services.h"
#include "document/text/scalar_text.h"
#include "geometry/units/length_unit.h"

namespace morvi::document {

namespace reconcile_detail {
namespace {

constexpr std::size_t suppressionReasonLimit = 512;

// The first 512 scalar values of a well-formed text; a text that is not
// well-formed UTF-8 is replaced, since a reason must be readable.
std::string suppressionReasonFrom(std::string_view message) {
    if (!scalarValueCount(message)) return "The feature could not be rebuilt";
    std::size_t scalars = 0;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const bool leadByte = (static_cast<unsigned char>(message[i]) & 0xC0) != 0x80;
        if (leadByte && ++scalars > suppressionReasonLimit) return std::string(message.substr(0, i));
    }
    return std::string(message);
}

geometry::LengthUnit storageLengthUnit(const DocumentState& state) {
    if (state.properties.lengthStorageUnit > 2) throw std::invalid_argument("Unknown length unit");
    return static_cast<geometry::LengthUnit>(state.properties.lengthStorageUnit);
}

// The plane a confirmed planar sketch falls back to: its own plane, with the
// document origin projected onto it as origin.
geometry::AxisPlacement3 fallbackPlaneOf(const DocumentState& state, const SketchFeature& sketch) {
    const geometry::Point3& documentOrigin = state.originFrame.origin();
    const geometry::Vector3 normal = sketch.frame.axis().vector();
    const double lift = geometry::dot(sketch.frame.origin() - documentOrigin, normal);
    return geometry::AxisPlacement3(documentOrigin + normal * lift, sketch.frame.axis(), sketch.frame.xDirection());
}

void dropVanishedBookkeeping(DocumentState& state) {
    std::set<FeatureId> features;
    for (const FeatureRecord& record : state.features) features.insert(record.id());
    std::erase_if(state.resolutionRecords, [&](const auto& entry) { return !features.contains(entry.first); });
    std::erase_if(state.ancestryRecords, [&](const auto& entry) { return !features.contains(entry.first); });
}

class EditReconcile {
public:
    EditReconcile(DocumentState& state, std::span<const FeatureId> alreadyRefreshed, const DocumentState* committedHead)
        : state_(state),
          services_(stateServices()),
          s_(*services_),
          heldBaseline_(state.baseline),
          baseline_(heldBaseline_.get()),
          alreadyRefreshed_(alreadyRefreshed.begin(), alreadyRefreshed.end()),
          committedHead_(committedHead) {}

    void run() {
        validateAndPrune();
        const std::vector<FeatureId> affected = state_.diff(baseline_, true);
        state_.refreshedFeatures.assign(alreadyRefreshed_.begin(), alreadyRefreshed_.end());
        refreshAffected(affected);
        storeRebuiltGraph();
        state_.assignBodyDisplayNumbers();
        if (baseline_ != nullptr) pruneSelection();
        requireService(s_.validateReferenceAncestry, "Reference ancestry check")(state_);
        state_.checkInvariants();
        if (!affected.empty()) state_.baseline.reset();
        state_.rememberBaseline();
    }

private:
    void validateAndPrune() {
        requireService(s_.validateDocumentType, "Document type check")(state_, baseline_);
        requireService(s_.validateComponentSources, "Component source check")(state_);
        requireService(s_.pruneAssemblyConstraints, "Assembly constraint pruning")(state_);
        requireService(s_.validateAssemblyConstraints, "Assembly constraint check")(state_);
        requireService(s_.validateAssemblyExplodes, "Explode check")(state_);
        requireService(s_.validateMotionStudies, "Motion study check")(state_);
        requireService(s_.pruneDrawingAnnotations, "Annotation pruning")(state_);
        requireService(s_.validateDrawingAnnotations, "Annotation check")(state_);
        state_.assignFeatureDisplayNumbers();
        state_.pruneValueLinks();
        requireService(s_.recordReferenceRoots, "Reference root recording")(state_, baseline_);
        dropVanishedBookkeeping(state_);
    }

    void refreshAffected(const std::vector<FeatureId>& affected) {
        std::size_t boundary = state_.features.size();
        if (state_.deferralBoundary) boundary = state_.featureIndex(*state_.deferralBoundary).value_or(boundary);
        const bool bounded = boundary != state_.features.size();
        if (committedHead_ != nullptr) waitedForCommit_ = state_.deferredFeatures;
        if (!state_.deferralBoundary) state_.deferredFeatures.clear();

        for (const FeatureId& feature : affected) {
            if (std::find(alreadyRefreshed_.begin(), alreadyRefreshed_.end(), feature) != alreadyRefreshed_.end())
                continue;
            const std::optional<std::size_t> position = state_.featureIndex(feature);
            if (!position) continue;
            if (bounded && *position > boundary) {
                state_.deferredFeatures.insert(feature);
                continue;
            }
            const auto held = state_.retainedSuppressions.find(feature);
            bool heldByRebuild = false;
            if (held != state_.retainedSuppressions.end()) {
                if (held->second.kind == SuppressionKind::user) continue;
                heldByRebuild = true;
                state_.retainedSuppressions.erase(held);
            }
            refreshOrKeepSuppressed(feature, heldByRebuild);
            requireService(s_.pruneSeamEntities, "Seam pruning")(state_, feature);
        }
    }

    // A feature that an earlier rebuild could not make and that still cannot
    // be made keeps its rebuild suppression, now with the new reason: an
    // unrelated edit must not be refused because of it.
    void refreshOrKeepSuppressed(const FeatureId& feature, bool heldByRebuild) {
        try {
            refresh(feature);
        } catch (const std::invalid_argument& error) {
            if (!keepSuppressed(feature, heldByRebuild, error.what())) throw;
        } catch (const std::runtime_error& error) {
            if (!keepSuppressed(feature, heldByRebuild, error.what())) throw;
        }
    }

    bool keepSuppressed(const FeatureId& feature, bool heldByRebuild, std::string_view reason) {
        const FeatureRecord* record = state_.findFeature(feature);
        if (!heldByRebuild || record == nullptr || !record->header().suppressible) return false;
        state_.retainedSuppressions[feature] = {SuppressionKind::rebuild, suppressionReasonFrom(reason)};
        return true;
    }

    void refresh(const FeatureId& feature) {
        if (baseline_ != nullptr) {
            requireService(s_.refreshSketchExternalReferences, "Sketch reference refresh")(state_, feature, *baseline_);
            requireService(s_.pruneSketchExternalRelations, "Sketch relation pruning")(state_, feature, *baseline_);
        }
        requireService(s_.pruneSeamEntities, "Seam pruning")(state_, feature);
        requireService(s_.recoverReferenceRoots, "Reference root recovery")(state_, feature, baseline_);
        requireService(s_.checkFeatureInputs, "Feature input check")(state_, record(feature));

        FeatureRecord& current = record(feature);
        if (current.as<SecondaryCoordinateFeature>() != nullptr) {
            refreshCoordinateSystem(feature);
        } else if (current.as<SketchFeature>() != nullptr) {
            refreshSketch(feature);
        } else if (current.as<ExtrusionFeature>() != nullptr) {
            const std::array<const DocumentState*, 2> candidates{baseline_, committedHead_};
            remapExtrusionRegionKeys(state_, feature, candidates);
            extendExtrudeRegions(state_, feature, candidates);
            requireService(s_.refreshExtrusion, "Extrusion refresh")(state_, feature, baseline_);
        } else if (current.as<BodyBooleanFeature>() != nullptr) {
            requireService(s_.refreshBodyBoolean, "Body Boolean refresh")(state_, feature, baseline_);
        } else if (current.as<EdgeFinishFeature>() != nullptr) {
            requireService(s_.refreshEdgeFinish, "Edge finish refresh")(state_, feature, baseline_);
        } else if (current.as<BodyInstanceFeature>() != nullptr) {
            requireService(s_.refreshBodyInstance, "Body operation refresh")(state_, feature);
        } else if (current.as<DeleteBodiesFeature>() != nullptr) {
            requireService(s_.refreshDeleteBody, "Delete Bodies refresh")(state_, feature);
        } else if (current.as<SaveBodiesFeature>() != nullptr) {
            requireService(s_.refreshSaveBodies, "Save Bodies refresh")(state_, feature);
        } else {
            return;  // the origin, imported B-reps and drawing records are not refreshed
        }
        state_.refreshedFeatures.push_back(feature);
    }

    void refreshCoordinateSystem(const FeatureId& feature) {
        const DocumentState rolledBack = requireService(s_.rolledBackState, "Rolled-back state")(state_);
        SecondaryCoordinateFeature evaluated =
            evaluateSecondaryCoordinate(rolledBack, *record(feature).as<SecondaryCoordinateFeature>(), false);
        if (!evaluated.error.empty()) throw std::invalid_argument(evaluated.error);
        *record(feature).as<SecondaryCoordinateFeature>() = std::move(evaluated);
    }

    void refreshSketch(const FeatureId& feature) {
        {
            SketchFeature sketch = *record(feature).as<SketchFeature>();
            if (!sketch.unconfirmed) {
                const DocumentState* reference = waitedForCommit_.contains(feature) ? committedHead_ : baseline_;
                followSketchSupport(state_, reference, sketch);
                *record(feature).as<SketchFeature>() = std::move(sketch);
            }
        }
        requireService(s_.refreshConstraints, "Constraint refresh")(state_, feature, baseline_ != nullptr);

        SketchFeature sketch = *record(feature).as<SketchFeature>();
        const bool placedCurves =
            std::any_of(sketch.equationCurves.begin(), sketch.equationCurves.end(),
                        [](const SketchEquationCurve& curve) { return curve.system.has_value(); });
        if (placedCurves) {
            const geometry::LengthUnit unit = storageLengthUnit(state_);
            const DocumentState rolledBack = requireService(s_.rolledBackState, "Rolled-back state")(state_);
            requireService(s_.refitEquationCurves, "Equation curve fitter")(
                sketch, state_.variables, unit, state_.properties.tolerance.linear / geometry::millimetresPerUnit(unit),
                equationCurveSystemFrames(rolledBack));
        }
        if (!sketch.isSpatial() && !sketch.unconfirmed) {
            sketch.fallbackPlane = fallbackPlaneOf(state_, sketch);
            sketch.header.parameterSchema = std::max<std::uint16_t>(sketch.header.parameterSchema, 17);
        }
        *record(feature).as<SketchFeature>() = std::move(sketch);
    }

    void storeRebuiltGraph() {
        FeatureDependencyGraph rebuilt =
            requireService(s_.buildFeatureDependencyGraph, "Feature dependency graph")(state_, false);
        if (!state_.dependencyGraph || !(*state_.dependencyGraph == rebuilt))
            state_.dependencyGraph = makeSharedDependencyGraph(std::move(rebuilt));
    }

    void pruneSelection() {
        const auto& resolves = requireService(s_.resolvesReference, "Reference resolution");
        std::erase_if(state_.selection, [&](const EntityReference& reference) { return !resolves(state_, reference); });
    }

    FeatureRecord& record(const FeatureId& feature) {
        FeatureRecord* found = state_.findFeature(feature);
        if (found == nullptr) throw std::invalid_argument("Feature is missing");
        return *found;
    }

    DocumentState& state_;
    std::shared_ptr<const StateServices> services_;
    const StateServices& s_;
    // Held until reconcile returns, so the baseline stays valid while the
    // state's own pointer is replaced.
    std::shared_ptr<const DocumentState> heldBaseline_;
    const DocumentState* baseline_;
    std::vector<FeatureId> alreadyRefreshed_;
    const DocumentState* committedHead_;
    // Features that waited for the deferral boundary, which take their
    // support frames from the committed head.
    std::set<FeatureId> waitedForCommit_;
};

}  // namespace
}  // namespace reconcile_detail

void DocumentState::reconcile(std::span<const FeatureId> alreadyRefreshed, const DocumentState* committedHead) {
    reconcile_detail::EditReconcile(*this, alreadyRefreshed, committedHead).run();
}

void DocumentState::rememberBaseline() {
    if (baseline && refreshedFeatures.empty() && baseline->dependencyGraph == dependencyGraph) return;
    auto copy = std::make_shared<DocumentState>(*this);
    copy->baseline.reset();
    copy->refreshedFeatures.clear();
    baseline = std::move(copy);
}

}  // namespace morvi::document
