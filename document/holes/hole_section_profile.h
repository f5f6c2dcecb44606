#pragma once

// The half-section of one hole: the outline, in (r, z) about the hole axis
// with z running down the drill from the placement point, that the hole's
// cutting tool is turned from. It starts a little above the placement
// surface so that the tool leaves no skin of material there.

#include <vector>

#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {
struct HoleCallout;
}

namespace morvi::topology {

// Points as (u = r, v = z), the axis closing the outline from the last point
// back to the first. `depth` is the bore depth (the caller's through depth
// for a hole through all), `overshoot` how far above the placement surface
// the tool starts. A countersink that does not end above the bore bottom is
// refused with "hole_dimension".
[[nodiscard]] std::vector<geometry::ParameterPoint2> holeSectionProfile(const document::HoleCallout& hole, double depth,
                                                                        double overshoot);

}  // namespace morvi::topology
