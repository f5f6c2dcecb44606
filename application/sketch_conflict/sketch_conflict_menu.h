#pragma once
// The menu of a sketch conflict: when a proposed relation, change of a
// dimension or new dimension cannot be met with the sketch's other relations
// and dimensions, the proposal and the relations and dimensions that could
// be removed instead are offered as groups.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_references.h"

namespace morvi::document {
class SketchFeature;
}

namespace morvi::application {

struct SketchConflictGroup {
    // A document::SketchConstraintKind value.
    std::uint8_t kind = 1;
    bool isDimension = false;
    std::optional<document::EntityId> dimensionId;
    std::vector<document::SketchSelectionReference> references;
    std::optional<document::SketchConstraintId> relationId;

    friend bool operator==(const SketchConflictGroup&, const SketchConflictGroup&) = default;
};

// A relation to add.
struct SketchConstraintProposal {
    std::uint8_t kind = 1;
    std::vector<document::SketchSelectionReference> members;
};

// A change (a new value) of an existing dimension.
struct SketchDimensionProposal {
    document::EntityId dimensionId;
    double value = 0.0;
};

// A new dimension placed on sketch geometry; the working sketch holds it as
// its last dimension.
struct SketchGeometryProposal {
    std::vector<document::SketchSelectionReference> references;
};

using SketchConflictProposal = std::variant<SketchConstraintProposal, SketchDimensionProposal, SketchGeometryProposal>;

struct SketchConflictMenu {
    SketchConflictGroup pending;
    // The relations and dimensions the conflict offers for removal.
    std::vector<SketchConflictGroup> offered;
};

// The pending group filled from the proposal, then the offered groups.
[[nodiscard]] SketchConflictMenu makeSketchConflictMenu(const document::SketchFeature& workingSketch,
                                                        const SketchConflictProposal& proposal,
                                                        std::vector<SketchConflictGroup> offered);

}  // namespace morvi::application

namespace morvi::viewport {

// Fills the proposal's own group (still holding its defaults) from the
// proposal's alternative; fields the alternative does not name keep their
// values.
void fillPendingGroup(application::SketchConflictGroup& group, const document::SketchFeature& workingSketch,
                      const application::SketchConflictProposal& proposal);

}  // namespace morvi::viewport
