#pragma once

// The closed regions of a planar sketch as the sketch region services give
// them: each with its key text, outer boundary and holes. The document state
// model only follows region keys across edits; the regions themselves come
// from the region services (see document/state/state_services.h).

#include <cstddef>
#include <string>
#include <vector>

#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

struct SketchRegion {
    std::string key;
    std::vector<geometry::ParameterPoint2> outer;
    std::vector<std::vector<geometry::ParameterPoint2>> holes;
};

struct SketchRegionResult {
    std::vector<SketchRegion> regions;
    std::vector<std::string> diagnostics;
};

// Which regions a list of keys names, and the keys no region has, in list
// order.
struct RegionKeyMatch {
    std::vector<std::size_t> regions;
    std::vector<std::string> missing;
};

}  // namespace morvi::document
