#include "document/state/reference_frame.h"

#include <stdexcept>

#include "document/coordinate_systems/coordinate_frames.h"
#include "document/state/document_state.h"

namespace morvi::document {

std::optional<ReferenceFrame> referenceFrame(const DocumentState& state, const EntityId& reference) {
    if (!reference.isValid()) return std::nullopt;
    for (const DatumRecord& datum : state.datums) {
        if (datum.id != reference) continue;
        const geometry::AxisPlacement3& frame = state.originFrame;
        switch (datum.type) {
            case 1:
                return ReferenceFrame{frame.origin(), frame.xDirection()};
            case 2:
                return ReferenceFrame{frame.origin(), frame.yDirection()};
            case 3:
                return ReferenceFrame{frame.origin(), frame.axis()};
            default:
                return std::nullopt;
        }
    }
    const FeatureId feature = retagged<geometry::FeatureIdTag>(reference);
    const FeatureRecord* record = state.findFeature(feature);
    if (record == nullptr || (record->kind() != FeatureKind::origin && record->kind() != FeatureKind::coordinateSystem))
        return std::nullopt;
    try {
        const geometry::AxisPlacement3 placement = coordinateSystemPlacement(state, feature);
        return ReferenceFrame{placement.origin(), placement.axis()};
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

}  // namespace morvi::document
