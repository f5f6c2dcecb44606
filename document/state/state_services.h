#pragma once

// The services of later subsystems that the document state model calls:
// building the feature dependency graph, the input checks of regeneration,
// the external references of sketches, sketch support placements, the
// sketch regions, the sketch solver and the planar dimension measurement,
// for value links the feature version table, the body-operation check and
// the special-curve rebuilds; for the invariant gate the record checks of
// drawings, edge finishes, sketches and topology naming; for reconcile the
// document-wide validators, the reference upkeep and the per-kind refresh,
// re-evaluation and topology verification; for masses the display
// tessellation; for checkpoints the model file writer; for the document's
// previews and commits the preview evaluation and the rebuild of later
// features. The state model owns these slots; the
// subsystems that provide the services fill them once at start-up. A call
// through an empty slot throws std::logic_error naming the service.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/persistence/content_segment.h"
#include "document/bom/tessellated_body.h"
#include "document/features/feature_kind.h"
#include "document/features/feature_version.h"
#include "document/parameters/document_variable.h"
#include "document/records/document_ids.h"
#include "document/records/state_records.h"
#include "document/regions/sketch_regions.h"
#include "document/sketch/curves/curve_callbacks.h"
#include "document/sketch/sketch_dimension_measurement.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/snapping/sketch_snap_source.h"
#include "document/state/feature_dependency_graph.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/point3.h"
#include "geometry/units/length_unit.h"

namespace morvi::document {

class DocumentState;
class FeatureRecord;
struct BodyOperationParameters;
struct BodyBooleanParameters;
struct EdgeFinishFeature;
struct PreviewBodyBooleanCommand;

namespace persistence {
struct DocumentPresentation;
struct ModelDocumentLimits;
}  // namespace persistence

// What the model file writer gives for one state: the image, the spans of it
// that may be stored as content objects, and a failure with its message.
struct ModelDocumentImage {
    std::vector<std::uint8_t> bytes;
    std::vector<persistence::StorageSpan> spans;
    bool failed = false;
    std::string message;
};

// What a checkpoint passes through to the writer: the presentation saved
// with the model, and which records may omit their bodies.
struct ModelDocumentWriteRequest {
    const persistence::DocumentPresentation* presentation = nullptr;
    std::function<bool(const FeatureRecord&)> mayOmitBodies;
};

// A reference of a sketch to model geometry: an edge, or (when `edge` is
// clear) a vertex.
struct SketchExternalReference {
    bool edge = false;
    EntityId entity;

    friend bool operator==(const SketchExternalReference&, const SketchExternalReference&) = default;
};

struct StateServices {
    // A service that works on one feature of a state it may change.
    using FeatureCheck = std::function<void(DocumentState&, const FeatureId&)>;

    // Throws the graph's own texts ("feature_dependency_cycle", ...).
    std::function<FeatureDependencyGraph(const DocumentState&, bool tolerateMissingTargets)>
        buildFeatureDependencyGraph;
    // Some body, face or edge the feature takes has no producer before it.
    std::function<bool(const DocumentState&, const FeatureId&)> hasMissingInputs;
    std::function<std::vector<SketchExternalReference>(const SketchFeature&)> sketchExternalReferences;
    // Throws the support's own texts ("Sketch datum support is missing", ...).
    std::function<geometry::AxisPlacement3(const DocumentState&, const SketchSupport&)> sketchSupportPlacement;
    // Throws std::invalid_argument for curves that cannot be arranged.
    std::function<SketchRegionResult(const SketchFeature&, double linearTolerance)> sketchRegions;
    std::function<RegionKeyMatch(const SketchRegionResult&, const std::vector<std::string>&)> matchRegionKeys;
    std::function<std::optional<std::size_t>(const SketchRegionResult&, const geometry::ParameterPoint2&)>
        regionContaining;
    std::function<std::vector<geometry::ParameterPoint2>(const SketchRegion&)> regionInteriorPoints;
    // Throws std::invalid_argument "fill_loop_invalid: ..." for regions that
    // do not join into one outer boundary.
    std::function<std::vector<SketchRegionGroup>(const SketchRegionResult&, const std::vector<std::size_t>&)>
        sketchRegionGroups;
    // The sketch solver: solves the sketch's relations and dimensions in
    // place; false, with the solver's reason in *message when given, when it
    // cannot.
    std::function<bool(SketchFeature&, std::string* message)> solveSketch;
    // The planar measurement of a sketch dimension; throws its codes
    // ("invalid_dimension", "unsupported_dimension_pair", ...).
    std::function<SketchDimensionMeasurement(const SketchFeature&, const SketchDimension&, double tolerance)>
        measureSketchDimension;

    // The model-space point of a snap source (origin, axes, sketch ends and
    // centres, document vertices, projected targets); empty when it is not
    // available.
    std::function<std::optional<geometry::Point3>(const DocumentState&, const SketchSnapSource&)> worldPoint;
    // The geometry outside a sketch that a source names, as a relation member
    // with its stored point (and second point for a straight line) in the
    // sketch plane; throws its codes ("dimension_source_missing", ...).
    std::function<SketchSelectionReference(const DocumentState&, const SketchFeature&, const SketchOutsideSource&)>
        dimensionSourceGeometry;

    // The tuple of the kind's current row in the feature version table;
    // throws "Feature kind has no current version record".
    std::function<FeatureVersion(FeatureKind)> currentFeatureVersion;
    // Throws the operation's own texts ("body_pattern_spacing_invalid: ...").
    std::function<void(FeatureKind, const BodyOperationParameters&)> checkBodyOperationParameters;
    // Rebuilds a Helical Curve sketch's curve from its definition; throws
    // "helical_curve_invalid: ..." or "helical_curve_value_invalid: ...".
    std::function<void(SketchFeature&, geometry::LengthUnit storageUnit, double tolerance)> rebuildHelicalCurve;
    // Refits every equation-driven curve whose inputs (texts, range, the
    // parameters they depend on) changed; true when one was refitted. Throws
    // the curve's message ("equation_curve_undefined: at t = ...").
    std::function<bool(SketchFeature&, const std::vector<DocumentVariable>&, geometry::LengthUnit storageUnit,
                       double tolerance, const CoordinateFrameLookup&)>
        refitEquationCurves;

    // --- The invariant gate ---
    // The feature version table: throws "Unsupported feature version
    // combination" when the kind and tuple form no row.
    std::function<void(FeatureKind, const FeatureVersion&)> checkFeatureVersion;
    // The drawing model's record checks, each throwing its own texts
    // ("drawing_sheet_limit: ...", "drawing_parts_list_invalid: ...").
    std::function<void(const DocumentState&)> validateDrawingSheets;
    std::function<void(const DocumentState&)> validateDrawingViews;
    std::function<void(const DocumentState&)> validatePartsLists;
    // Regeneration: the parameters with their inputs validated and sorted;
    // throws the "boolean_..." texts.
    std::function<BodyBooleanParameters(const BodyBooleanParameters&)> canonicalBooleanParameters;
    // The feature refresh services' check of a fillet or chamfer definition
    // ("Invalid edge finish definition", ...).
    std::function<void(const EdgeFinishFeature&)> validateEdgeFinish;
    // Regeneration: the document's vertex mapping ("Missing document vertex
    // mapping", ...), then every body's Boolean lineage against its
    // feature's naming version.
    std::function<void(const DocumentState&)> validateVertexMapping;
    std::function<void(const DocumentState&)> checkLineageNamingVersions;
    // Model services: the referenced entity exists among the active features
    // and bodies.
    std::function<bool(const DocumentState&, const EntityReference&)> resolvesReference;
    // The sketch checks of the sketch geometry operations, the dimension
    // measurement and the solver, each throwing its own texts: the 3-D
    // placements, the dimensions, then the equation-driven, helical, text and
    // reference curves in that order.
    std::function<void(const SketchFeature&, double tolerance)> validateSpatialPlacements;
    std::function<void(const SketchFeature&, double tolerance)> validateSketchDimensions;
    std::function<void(const SketchFeature&)> validateSketchSpecialCurves;
    // Every residual of the sketch's equation system is at most 1e-8.
    std::function<bool(const SketchFeature&)> sketchConstraintsSatisfied;

    // --- Reconcile ---
    // The workspaces' document type rule; the baseline may be null.
    std::function<void(const DocumentState&, const DocumentState* baseline)> validateDocumentType;
    // The file store's check of component sources.
    std::function<void(const DocumentState&)> validateComponentSources;
    // The assembly model: drops constraints naming no component (the count
    // removed), then the checks of constraints, explodes and motion studies.
    std::function<std::size_t(DocumentState&)> pruneAssemblyConstraints;
    std::function<void(const DocumentState&)> validateAssemblyConstraints;
    std::function<void(const DocumentState&)> validateAssemblyExplodes;
    std::function<void(const DocumentState&)> validateMotionStudies;
    // The drawing model: drops annotations that no longer apply, then checks
    // the rest.
    std::function<std::size_t(DocumentState&)> pruneDrawingAnnotations;
    std::function<void(const DocumentState&)> validateDrawingAnnotations;
    // Regeneration's reference upkeep; the reference state may be null.
    std::function<void(DocumentState&, const DocumentState* reference)> recordReferenceRoots;
    FeatureCheck pruneSeamEntities;
    std::function<void(DocumentState&, const FeatureId&, const DocumentState* baseline)> recoverReferenceRoots;
    std::function<void(const DocumentState&)> validateReferenceAncestry;
    // The feature refresh services.
    std::function<void(const DocumentState&, const FeatureRecord&)> checkFeatureInputs;
    std::function<void(DocumentState&, const FeatureId&, const DocumentState& baseline)>
        refreshSketchExternalReferences;
    std::function<void(DocumentState&, const FeatureId&, const DocumentState& baseline)> pruneSketchExternalRelations;
    std::function<void(DocumentState&, const FeatureId&, bool hasBaseline)> refreshConstraints;
    // A copy limited to the features up to the rollback marker, later bodies
    // dropped and the marker cleared.
    std::function<DocumentState(const DocumentState&)> rolledBackState;
    // The per-kind refresh of regeneration and the feature refresh services;
    // each throws std::invalid_argument with the evaluation's message.
    std::function<void(DocumentState&, const FeatureId&, const DocumentState* baseline)> refreshExtrusion;
    std::function<void(DocumentState&, const FeatureId&, const DocumentState* baseline)> refreshBodyBoolean;
    std::function<void(DocumentState&, const FeatureId&, const DocumentState* baseline)> refreshEdgeFinish;
    FeatureCheck refreshBodyInstance;
    FeatureCheck refreshDeleteBody;
    FeatureCheck refreshSaveBodies;

    // --- Restored states ---
    // Evaluate the feature again and replace its B-rep.
    FeatureCheck reevaluateExtrusion;
    FeatureCheck reevaluateBodyBoolean;
    FeatureCheck reevaluateEdgeFinish;
    // Compare the stored result with what the parameters give ("Extrusion
    // topology does not match its authoritative parameters", ...), recording
    // the lineage; a restored sketch's projected relations against their
    // sources.
    FeatureCheck verifyRestoredSketch;
    FeatureCheck verifyExtrusionTopology;
    FeatureCheck verifyBodyBooleanTopology;
    FeatureCheck verifyEdgeFinishTopology;
    FeatureCheck verifyBodyInstanceTopology;
    // The feature keeps a topology lineage (by kind and naming version).
    std::function<bool(const FeatureRecord&)> recordsBooleanLineage;

    // --- Masses and checkpoints ---
    // The display tessellation of every body of a B-rep; throws
    // std::invalid_argument "Tessellation tolerances are invalid" and
    // std::length_error when a limit is exceeded.
    std::function<std::vector<TessellatedBody>(const topology::Brep&, const TessellationSettings&)> tessellateBrep;
    // The native model file writer over one state.
    std::function<ModelDocumentImage(const DocumentState&, const persistence::ModelDocumentLimits&,
                                     const ModelDocumentWriteRequest&)>
        writeModelDocument;

    // --- Previews and commits ---
    // Evaluates the previewed body Boolean into the working state.
    std::function<void(DocumentState& working, const PreviewBodyBooleanCommand&)> previewBodyBoolean;
    // Rebuilds the features after the edited one into `working` (the commit
    // state of a transaction), with `head` as the state before the edit.
    std::function<void(DocumentState& working, const DocumentState& head)> rebuildLaterFeatures;
};

// Fills the slots of the special curves, which this library provides itself:
// the Helical Curve rebuild, the equation-curve refit and the special-curve
// checks.
void addSpecialCurveServices(StateServices& services);

// Replaces the installed services; the previous set stays valid for callers
// that already hold it.
void installStateServices(std::shared_ptr<const StateServices> services);

// The installed services; before anything is installed, only the ones this
// library provides itself (the sketch solver, its satisfaction test, the 3-D
// placement check, the planar measurement, the Helical Curve rebuild, the
// equation-curve refit, the special-curve checks, the sketch regions, their
// key matching, containment, sample points and groups).
[[nodiscard]] std::shared_ptr<const StateServices> stateServices();

[[noreturn]] void throwMissingService(const char* name);

// The slot, or std::logic_error "<name> service is not installed".
template <class Slot>
const Slot& requireService(const Slot& slot, const char* name) {
    if (!slot) [[unlikely]]
        throwMissingService(name);
    return slot;
}

}  // namespace morvi::document
