#pragma once

// Selected regions of an arrangement joined into groups: regions that share
// a boundary piece go together, and each group gets the outer boundary and
// holes of their union. A group is what one body (or one fill face) is made
// from.

#include <cstdint>
#include <vector>

#include "document/regions/sketch_regions.h"

namespace morvi::document {

// Indexes are sorted, repeats and indexes past the regions dropped. A
// spatial result gives one group per region. Groups come in the byte order
// of their smallest member key. Throws std::invalid_argument
// "fill_loop_invalid: ..." when the joined boundary does not close, or has
// no or more than one outer boundary.
[[nodiscard]] std::vector<SketchRegionGroup> sketchRegionGroups(const SketchRegionResult& result,
                                                                std::vector<std::uint64_t> indexes);

}  // namespace morvi::document
