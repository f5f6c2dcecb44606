#include "document/state/reference_frame.h"

#include <cstddef>
#include <stdexcept>

#include "document/coordinate_systems/coordinate_frames.h"
#include "document/features/feature_record.h"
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
    // A secondary system names its X, Y and Z axes by its first three datums.
    for (const FeatureRecord& candidate : state.features) {
        const auto* system = candidate.as<SecondaryCoordinateFeature>();
        if (system == nullptr) continue;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (system->datums[axis] != reference) continue;
            const geometry::AxisPlacement3& frame = system->placement;
            if (axis == 0) return ReferenceFrame{frame.origin(), frame.xDirection()};
            if (axis == 1) return ReferenceFrame{frame.origin(), frame.yDirection()};
            return ReferenceFrame{frame.origin(), frame.axis()};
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
