#pragma once

// The working sets the invariant gate keeps while it walks one state, and
// the per-feature stages it hands each record to. Internal to the gate.

#include <map>
#include <set>

#include "document/records/document_ids.h"

namespace morvi::document {

class DocumentState;
class FeatureRecord;
class SketchFeature;
struct ExtrusionFeature;
struct StateServices;

namespace invariants {

struct InvariantContext {
    const DocumentState& state;
    const StateServices& services;
    // The canonical datum identities, then those of secondary systems.
    std::set<EntityId> datumPool;
    // Shared by every sketch of the state.
    std::set<EntityId> sketchIdentifiers;
    std::set<SketchEntityId> sketchEntities;
    std::set<SketchConstraintId> sketchConstraints;
    // The producer of each body record (identities are unique by then).
    std::map<BodyId, FeatureId> bodyProducers;
};

// Throws std::invalid_argument with the invariant's text.
[[noreturn]] void failInvariant(const char* text);

// Stage 13 for one record after the origin: by its alternative, the body,
// body-operation, coordinate-system, extrusion and sketch checks.
void checkFeatureInvariants(InvariantContext& context, const FeatureRecord& record);

// The payload rules of the extrusion family, after the body-carrying checks.
void checkExtrusionPayload(const InvariantContext& context, const ExtrusionFeature& feature);

// The structural checks of every sketch, and the deep ones of a sketch that
// the last reconcile refreshed or that is suppressed.
void checkSketchInvariants(InvariantContext& context, const SketchFeature& sketch);

}  // namespace invariants
}  // namespace morvi::document
