#pragma once

#include <span>

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::application {

// Whether some surface is not a plane. The planar-and-line-bounded exchange
// profiles (an imported solid with voids, an exported faceted body) hold only
// when this is false.
[[nodiscard]] bool hasNonPlanarSurface(std::span<const geometry::AnalyticSurface> surfaces);

}  // namespace morvi::application
