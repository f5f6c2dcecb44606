#pragma once

// After a geometry operation has changed the entities of a working copy,
// the relations, dimensions, joined endpoints, operation records and pattern
// relations that named them are brought back in line: references to removed
// entities disappear, references to an end of a changed entity follow that
// end to whichever new entity now ends at the old place, and what cannot
// follow is dropped.

#include <optional>
#include <set>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_constraint.h"
#include "document/sketch/sketch_dimension.h"
#include "document/sketch/sketch_references.h"

namespace morvi::document {

class SketchFeature;

using SketchEntityIdSet = std::set<SketchEntityId>;

// One repair: the working copy (changed by the operation), the removed and
// changed entities, the sketch as it was before and the modelling tolerance.
class SketchReferenceRepair {
public:
    SketchReferenceRepair(SketchFeature& working, const SketchEntityIdSet& removed, const SketchEntityIdSet& changed,
                          const SketchFeature& original, double tolerance);

    // The endpoint has a position in both sketches and has not moved beyond
    // the tolerance.
    [[nodiscard]] bool endpointUnmoved(const SketchEndpointReference& endpoint) const;
    // The endpoint unchanged when its entity is not changed or it has not
    // moved; else re-pointed to the first new entity with an end at its old
    // place; else empty.
    [[nodiscard]] std::optional<SketchEndpointReference> remapSketchEndpoint(
        const SketchEndpointReference& endpoint) const;
    // Re-points the members that name an end of a changed entity; false at
    // the first that cannot follow (the members before it stay re-pointed).
    [[nodiscard]] bool remapReferenceList(std::vector<SketchSelectionReference>& members) const;
    [[nodiscard]] bool coincidenceInvalidated(const SketchCoincidence& coincidence) const;
    // Re-points the dimension's members as a side effect, then decides
    // whether it can stay: its members follow, and a dimension on a changed
    // entity as a whole still measures its value.
    [[nodiscard]] bool dimensionInvalidated(SketchDimension& dimension) const;

    // Every step of the repair, in order, on the working copy.
    void run();

private:
    [[nodiscard]] bool isChanged(const SketchEntityId& id) const;
    [[nodiscard]] bool isRemoved(const SketchEntityId& id) const;

    SketchFeature& working_;
    const SketchEntityIdSet& removed_;
    const SketchEntityIdSet& changed_;
    const SketchFeature& original_;
    double tolerance_;
};

void repairSketchReferences(SketchFeature& working, const SketchEntityIdSet& removed, const SketchEntityIdSet& changed,
                            const SketchFeature& original, double tolerance);

// Drops removed sources and instances from the pattern relations (a removed
// instance leaves a zero slot) and the relations left with no source or only
// zero slots.
void repairPatternRelations(SketchFeature& working, const SketchEntityIdSet& removed);

}  // namespace morvi::document
