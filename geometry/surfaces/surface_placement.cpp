#include "geometry/surfaces/surface_placement.h"

#include <type_traits>

#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {

const AxisPlacement3* surfacePlacement(const AnalyticSurface& surface) noexcept {
    return std::visit(
        [](const auto& kind) -> const AxisPlacement3* {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, BSplineSurface> || std::is_same_v<Kind, RationalBSplineSurface>) {
                return nullptr;
            } else {
                return &kind.placement();
            }
        },
        surface.value());
}

bool isAxialSurface(const AnalyticSurface& surface) noexcept {
    switch (surface.kind()) {
        case SurfaceKind::cylindrical:
        case SurfaceKind::conical:
        case SurfaceKind::spherical:
        case SurfaceKind::toroidal:
        case SurfaceKind::revolution:
            return true;
        default:
            return false;
    }
}

}  // namespace morvi::geometry
