#pragma once

// The benchmark pairs built as this kernel's surfaces, with the intersection
// points sampled once by Newton iteration for the branch-miss counts.

#include <cstddef>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/intersection/cover_roots.h"

namespace morvi::bench {

struct BuiltPair {
    geometry::AnalyticSurface first;
    geometry::SurfaceParameterDomain firstRectangle;
    geometry::AnalyticSurface second;
    geometry::SurfaceParameterDomain secondRectangle;
    std::vector<geometry::test::Root> truth;
};

const BuiltPair& builtPair(std::size_t index);

}  // namespace morvi::bench
