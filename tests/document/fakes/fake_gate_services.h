#pragma once

// Stand-ins for the services the invariant gate, reconcile, the restored
// reconcile, the bill-of-materials masses and checkpoint encoding call
// through the state's slots. makeFakeStateServices installs them together
// with the other fakes; each says which real service it stands for.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/state/state_services.h"

namespace morvi::document::testing {

struct FakeGateSetup {
    // checkFeatureVersion (the feature version table) refuses these rows and
    // kinds outside 1 to 52; every other tuple is a row.
    std::vector<std::pair<FeatureKind, FeatureVersion>> unsupportedVersions;
    // validateDrawingSheets (the drawing model) throws this text when set.
    std::string drawingSheetFailure;
    // checkFeatureInputs throws "Solid feature input body is unavailable" for
    // these features.
    std::set<FeatureId> unavailableInputs;
    // Every refresh, re-evaluation and verification service throws
    // std::invalid_argument with the text for these features.
    std::map<FeatureId, std::string> failures;
    // Each call of a per-feature service: the service and the feature.
    std::vector<std::pair<std::string, FeatureId>> calls;
    // Re-evaluation leaves these features without a B-rep.
    std::set<FeatureId> unevaluated;
    // Re-evaluation publishes this B-rep instead of a copy of the stored one.
    std::map<FeatureId, std::shared_ptr<const topology::Brep>> reevaluatedBreps;
    // The settings of every tessellation, in call order.
    std::vector<TessellationSettings> tessellations;
    // A tessellation finer than this exceeds the limits (std::length_error).
    std::optional<double> tessellationLimitBelowChord;
    // The model writer reports this failure when set.
    std::string writerFailure;

    // The per-feature calls of one service, in order.
    [[nodiscard]] std::vector<FeatureId> callsOf(const std::string& service) const;
};

// Fills the slots of the gate, reconcile, restore, tessellation and writer
// with stand-ins reading `setup` (which must outlive them):
// - checkFeatureVersion (version table): see the setup.
// - validateDrawingSheets, validateDrawingViews, validatePartsLists (drawing
//   model): the sheet check throws the setup's text; the others pass.
// - canonicalBooleanParameters (regeneration): sortedInputs' checks, then
//   the tools sorted by identity.
// - validateEdgeFinish (refresh services): "Invalid edge finish definition"
//   without a body, without edges or with a distance that is not positive.
// - validateVertexMapping (regeneration): "Invalid or duplicate document
//   vertex mapping" for a vertex entry of another body or a repeated
//   document vertex; checkLineageNamingVersions: "Boolean lineage does not match
//   the feature naming version" for a lineage on a body whose producer has
//   naming version 0.
// - resolvesReference (model services): an active feature, or a body, face,
//   edge or vertex of a body record whose producer is active, by its words.
// - validateSpatialPlacements (special curves): a planar sketch with
//   placements throws "planar_sketch_has_spatial_placements", a 3-D sketch
//   whose placements do not match its entities one to one
//   "spatial_placement_count_mismatch"; validateSketchDimensions (dimension
//   measurement): "duplicate_dimension_id" for a repeated identity (the
//   special-curve checks are the real ones, see fake_state_services.h).
// - sketchConstraintsSatisfied (solver) and refreshConstraints (refresh
//   services): a horizontal or vertical relation on one line holds when the
//   line's ends agree in v (horizontal) or u (vertical) within 1e-8; the
//   refresh moves the line's end so that it holds, and records the call.
// - validateDocumentType (workspaces): the rules of document types with
//   their texts, deciding a type by documentKind.
// - the component, assembly and annotation validators and pruners, the
//   reference root recording, recovery, pruning and the ancestry check: no
//   effect; the per-feature ones record their calls.
// - checkFeatureInputs: see the setup.
// - rolledBackState (refresh services): the features up to the rollback
//   marker with their bodies, the marker cleared.
// - refreshExtrusion and the other refresh services: record the call and
//   throw the setup's failure.
// - reevaluateExtrusion, reevaluateBodyBoolean, reevaluateEdgeFinish
//   (regeneration): record the call, throw the setup's failure, and replace
//   the feature's B-rep by a copy of it (or the setup's B-rep, or none).
// - the topology verifiers and verifyRestoredSketch: record and throw the
//   setup's failure.
// - recordsBooleanLineage (regeneration): Extrude above naming version 10,
//   Revolve above 3, body Boolean above 2, always Chamfer, Fillet, Sweep,
//   Loft, Hole, Rib, Emboss and Sheet Metal Base.
// - tessellateBrep (display tessellation): every face of a body fanned from
//   the vertices of its loops, in edge-use order (reversed for a reversed
//   bound), so polyhedral bodies with straight edges are exact; the
//   reference point is the body's first vertex. Records the settings.
// - writeModelDocument (model file writer): one 80-byte block per feature
//   (its identity words, then its name, zero padded), each a storage span;
//   fails with the setup's text.
void addFakeGateServices(StateServices& services, FakeGateSetup& setup);

}  // namespace morvi::document::testing
