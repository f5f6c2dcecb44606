#include "step/ap242/non_planar_surface.h"

#include <algorithm>

#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_kind.h"

namespace morvi::application {

bool hasNonPlanarSurface(std::span<const geometry::AnalyticSurface> surfaces) {
    return std::any_of(surfaces.begin(), surfaces.end(), [](const geometry::AnalyticSurface& surface) {
        return surface.kind() != geometry::SurfaceKind::planar;
    });
}

}  // namespace morvi::application
