#pragma once

// Finding stored regions again in a fresh arrangement: by key, by a point
// of the sketch plane, and from a closed chain of curves. A region whose key
// no longer exists can still be recognised by sampling its old interior and
// locating the samples in the new arrangement.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/regions/sketch_regions.h"

namespace morvi::document {

class SketchFeature;

// The keys sorted and made unique; each found key gives the index of the
// first region holding it, the others are `missing`.
[[nodiscard]] RegionKeyMatch matchRegionKeys(const SketchRegionResult& result, const std::vector<std::string>& keys);

// The first region whose outer polygon (three points or more) holds the
// point while none of its holes (three points or more) does.
[[nodiscard]] std::optional<std::uint64_t> regionContainingPoint(const SketchRegionResult& result,
                                                                 const geometry::ParameterPoint2& point);

// Points inside the region: on five scan lines across its height, a
// quarter, half and three quarters across every stretch between crossings
// of its outer and hole polygons. Empty for a region flat in y.
[[nodiscard]] std::vector<geometry::ParameterPoint2> regionSamplePoints(const SketchRegion& region);

// The keys of the regions a closed chain ("chain-v1/...") bounds: the one
// region whose outer loop runs along exactly the chain's curves, with the
// regions inside it, when they join into one group without holes. Sorted;
// empty when the chain is open, unknown, ambiguous or bounds no such set.
[[nodiscard]] std::vector<std::string> regionKeysOfChain(const SketchFeature& sketch, const SketchRegionResult& result,
                                                         const std::string& chainKey, double tolerance);

}  // namespace morvi::document
