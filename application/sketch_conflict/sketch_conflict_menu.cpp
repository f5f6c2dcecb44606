#include "application/sketch_conflict/sketch_conflict_menu.h"

#include <utility>
#include <variant>
#include <vector>

#include "document/sketch/sketch_dimension.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::viewport {

void fillPendingGroup(application::SketchConflictGroup& group, const document::SketchFeature& workingSketch,
                      const application::SketchConflictProposal& proposal) {
    if (const auto* relation = std::get_if<application::SketchConstraintProposal>(&proposal)) {
        group.kind = relation->kind;
        group.references = relation->members;
        return;
    }
    if (const auto* change = std::get_if<application::SketchDimensionProposal>(&proposal)) {
        application::SketchConflictGroup replaced;
        replaced.kind = 1;
        replaced.isDimension = true;
        replaced.dimensionId = change->dimensionId;
        // The last dimension with the id wins.
        for (const document::SketchDimension& dimension : workingSketch.dimensions) {
            if (dimension.id == change->dimensionId) replaced.references = dimension.references;
        }
        group = std::move(replaced);
        return;
    }
    const auto& placed = std::get<application::SketchGeometryProposal>(proposal);
    group.isDimension = true;
    group.references = placed.references;
    if (!workingSketch.dimensions.empty()) group.dimensionId = workingSketch.dimensions.back().id;
}

}  // namespace morvi::viewport

namespace morvi::application {

SketchConflictMenu makeSketchConflictMenu(const document::SketchFeature& workingSketch,
                                          const SketchConflictProposal& proposal,
                                          std::vector<SketchConflictGroup> offered) {
    SketchConflictMenu menu;
    viewport::fillPendingGroup(menu.pending, workingSketch, proposal);
    menu.offered = std::move(offered);
    return menu;
}

}  // namespace morvi::application
