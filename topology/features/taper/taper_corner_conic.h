#pragma once

// The exact side edge where two tilted walls of a tapered extrusion, not
// both planes, meet between two levels: an arc of their intersection conic
// as a rational quadratic.

#include <vector>

#include "geometry/primitives/point3.h"

namespace morvi::topology {

struct TaperWallSurface;

// The rational quadratic arc of the conic where two tilted walls meet
// between two levels: its middle control point and weight (end weights 1),
// and its points at parameters i/16, i = 1..15, each checked on both walls.
struct TaperCornerConic {
    geometry::Point3 middle{0.0, 0.0, 0.0};
    double weight = 1.0;
    std::vector<geometry::Point3> samples;
};

// The conic from P0 (lower level) to P1 (upper level) through the mid-level
// corner point Pm, tangent at both ends to the walls' intersection. Refuses
// with "extrusion_taper_unsupported: a corner of the tapered walls could not
// be represented exactly" when the end tangents are parallel or skew, Pm is
// not inside the control triangle, or a sample leaves a wall by more than
// a tenth of the linear tolerance.
[[nodiscard]] TaperCornerConic taperCornerConic(const TaperWallSurface& previous, const TaperWallSurface& current,
                                                const geometry::Point3& p0, const geometry::Point3& p1,
                                                const geometry::Point3& pm, double linearTolerance);

[[noreturn]] void raiseTaperCornerUnsupported();

}  // namespace morvi::topology
