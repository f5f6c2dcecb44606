#include "document/surface_operations/datum_plane_placement.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "document/sketch/sketch_feature.h"
#include "document/state/state_services.h"
#include "geometry/primitives/axis_placement3.h"

namespace morvi::document {

geometry::AxisPlacement3 datumPlanePlacement(const DocumentState& state, const EntityId& datum, const char* code) {
    try {
        const auto services = stateServices();
        if (!services || !services->sketchSupportPlacement) throw std::invalid_argument("Sketch support ID must be valid");
        return services->sketchSupportPlacement(state, DatumSupport{datum});
    } catch (const std::invalid_argument& error) {
        throw std::invalid_argument(std::string(code) + ": " + error.what());
    }
}

}  // namespace morvi::document
