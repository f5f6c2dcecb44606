#pragma once

// The whole value of one document at one revision. A document holds its head
// state as a pointer to const; a command copies the head, changes the copy,
// reconciles it and publishes it, so readers keep the snapshot they started
// from. Copies share the members held by pointer to const (result B-reps,
// the dependency graph, the baseline).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "document/assembly/assembly_records.h"
#include "document/bodies/brep_body_record.h"
#include "document/drawing/drawing_annotation.h"
#include "document/drawing/drawing_template.h"
#include "document/features/feature_record.h"
#include "document/materials/material.h"
#include "document/parameters/document_variable.h"
#include "document/parameters/value_link.h"
#include "document/properties/document_properties.h"
#include "document/properties/part_properties.h"
#include "document/records/document_ids.h"
#include "document/records/state_records.h"
#include "document/regeneration/feature_ancestry.h"
#include "document/regeneration/reference_resolution.h"
#include "document/state/restored_results.h"
#include "geometry/primitives/axis_placement3.h"

namespace morvi::document {

class FeatureDependencyGraph;

class DocumentState {
public:
    // A new, empty state: no features (document construction adds the origin
    // and the canonical datums), default properties, the world origin frame
    // and the default annotation settings.
    DocumentState();
    DocumentState(const DocumentState&);
    DocumentState(DocumentState&&) noexcept;
    DocumentState& operator=(const DocumentState&);
    DocumentState& operator=(DocumentState&&) noexcept;
    ~DocumentState();

    // Its namespace word is that of the document's own feature and body
    // identities.
    DocumentId documentId;
    RevisionId revisionId;
    DocumentProperties properties;
    geometry::AxisPlacement3 originFrame;
    std::vector<DatumRecord> datums;
    std::vector<FeatureRecord> features;  // tree order; the origin first
    std::vector<FeatureFolder> folders;
    // Features after it are rolled back; new features go after it.
    std::optional<FeatureId> rollbackMarker;
    std::set<FeatureId> collapsedClusters;
    std::set<FeatureFolderId> closedFolders;
    std::vector<BrepBodyRecord> bodies;  // publication order
    std::map<BodyId, BodyDisplayRecord> bodyDisplay;
    std::map<std::string, Material> materials;  // by material id; never "none"
    std::map<BodyId, std::string> bodyMaterials;
    std::vector<DocumentVariable> variables;
    std::map<FeatureId, std::vector<ValueLink>> valueLinks;
    std::vector<AssemblyConstraint> assemblyConstraints;
    std::vector<AssemblyExplode> explodes;
    std::vector<AssemblyMotionStudy> motionStudies;
    std::map<std::string, DrawingTemplate> drawingTemplates;
    std::vector<DrawingAnnotation> annotations;
    DrawingAnnotationSettings annotationSettings;
    std::vector<DrawingHatch> hatches;
    DocumentPartProperties partProperties;
    std::vector<AnnotationId> selectedAnnotations;
    std::map<FeatureId, FeatureDisplayRecord> featureDisplay;
    std::map<FeatureId, FeatureSuppressionRecord> retainedSuppressions;
    // How each feature's result faces descend from its input faces.
    std::map<FeatureId, FeatureAncestry> ancestryRecords;
    // What each feature's references were authored as and resolve to now.
    std::map<FeatureId, ReferenceResolution> resolutionRecords;
    std::vector<EntityReference> selection;
    CandidateReport candidateReport;
    CandidateCountReport secondCandidateReport;
    std::shared_ptr<const FeatureDependencyGraph> dependencyGraph;
    std::vector<FeatureId> refreshedFeatures;  // what the last reconcile refreshed
    // While set, affected features after it wait in deferredFeatures.
    std::optional<FeatureId> deferralBoundary;
    std::set<FeatureId> deferredFeatures;
    // The highest identity sequence value the state has used.
    std::uint64_t identityHighWater = 0;
    // The state as the last reconcile left it: what the next difference
    // compares against.
    std::shared_ptr<const DocumentState> baseline;

    // The position of the first feature with the identity.
    [[nodiscard]] std::optional<std::size_t> featureIndex(const FeatureId& feature) const;
    [[nodiscard]] const FeatureRecord* findFeature(const FeatureId& feature) const;
    [[nodiscard]] FeatureRecord* findFeature(const FeatureId& feature);

    // Held back by a failed rebuild (a retained suppression of kind rebuild).
    [[nodiscard]] bool isSuppressedByRebuild(const FeatureId& feature) const;
    // In the state, not suppressed and not after the rollback marker.
    [[nodiscard]] bool isFeatureActive(const FeatureId& feature) const;
    // Copies, in list order, of the body records the feature produced.
    [[nodiscard]] std::vector<BrepBodyRecord> bodiesOf(const FeatureId& producer) const;
    // The feature's value links in recorded order (a shared empty list when
    // it has none).
    [[nodiscard]] const std::vector<ValueLink>& valueLinksOf(const FeatureId& feature) const;
    // The first link of the feature with the slot and owner, or null.
    [[nodiscard]] const ValueLink* findValueLink(const FeatureId& feature, ValueSlot slot, std::uint64_t owner) const;
    // Drops the links whose feature is gone or no longer has the slot.
    void pruneValueLinks();
    // Drops the links of one feature that no longer hold: the slot is gone,
    // the expression fails or its value disagrees with the stored one. Leaves
    // everything alone when the parameters cannot be evaluated.
    void pruneStaleValueLinks(const FeatureId& feature);

    // The features that depend directly on the feature, from the stored graph
    // or, when the state has none, from one built for the call.
    [[nodiscard]] std::vector<FeatureId> dependentFeatures(const FeatureId& feature) const;

    // Validates the stored feature numbers, then numbers every feature
    // without one: on a first numbering each kind counts 1, 2, 3... in list
    // order (Extrudes and coordinate systems take their list position), later
    // the next number above the highest the kind ever kept. Throws "Invalid
    // feature display metadata", "Feature display kind mismatch" or "Feature
    // display number exhausted".
    void assignFeatureDisplayNumbers();

    // Validates the materials and their assignments and the stored body
    // numbers (a replacing body may repeat the number of the body it
    // replaces), then numbers new bodies above the highest number. Throws
    // "Invalid document material identity", "Invalid body material
    // assignment", a material's own code, "Invalid body display metadata" or
    // "Body display number exhausted".
    void assignBodyDisplayNumbers();

    // The features an edit affects, in the dependency graph's order: every
    // feature whose record (without presentation), suppression, bodies or
    // dependencies changed against the baseline, and, when `propagate` is
    // set, everything that depends on them, shares their input bodies or
    // used faces and bodies they produce. Stores the state's rebuilt
    // dependency graph, sharing the baseline's when equal. Throws what
    // building the graph throws.
    std::vector<FeatureId> diff(const DocumentState* baseline, bool propagate);

    // The gate every head state passes: returns when every invariant holds,
    // otherwise throws std::invalid_argument with the fixed text of the
    // first one broken (checked in a fixed order of stages) or the text of a
    // validator it calls. Changes nothing.
    void checkInvariants() const;

    // Makes an edited copy whole: the document-wide validators, the refresh
    // of the affected features in dependency order, the rebuilt graph, body
    // numbers, pruned selections, the reference ancestry and the invariant
    // gate, then remembers the result as the next baseline. Features in
    // `alreadyRefreshed` were refreshed by the caller; `committedHead` is the
    // head a committed transaction started from (null otherwise). Throws what
    // a validator or a refresh throws; the caller discards the copy. A
    // feature held back by an earlier failed rebuild that fails again keeps
    // its rebuild suppression with the new reason rather than failing the
    // edit.
    void reconcile(std::span<const FeatureId> alreadyRefreshed, const DocumentState* committedHead);

    // Takes a shared copy of the state (without its own baseline and
    // refreshed list) as its baseline, unless the present baseline already
    // stands for it.
    void rememberBaseline();

    // Makes a state read from a model file or a checkpoint whole: features
    // whose B-rep was stored are evaluated again and their results digested
    // against the stored ones, modifiers of existing bodies are evaluated
    // again, the rest are verified against their parameters; then the closing
    // steps of reconcile. Throws std::invalid_argument.
    void reconcileRestored(std::span<const StoredResultEntry> storedResults, RestoredPublicationMap* publications,
                           RestoredResultCounters* counters, bool trustStoredResults);

    // For a state whose records a command did not change: true when it
    // equals its baseline in everything the difference compares, after the
    // invariants were checked again and a new baseline taken; otherwise a
    // full reconcile runs and the answer is false.
    bool recheckUnchanged();

    // Member by member; the dependency graph by content, the baseline by the
    // object shared.
    friend bool operator==(const DocumentState&, const DocumentState&);
};

}  // namespace morvi::document
