#pragma once

// The names of an arrangement's vertices and pieces and the "region-v1/"
// keys of its regions. Names come from entity identities and from how the
// curves meet, never from coordinates, so a key stays the same while the
// sketch's topology does (moving points, changing dimensions) and differs
// between regions of one sketch.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "document/regions/region_curve_geometry.h"
#include "document/regions/sketch_regions.h"

namespace morvi::document {

class SketchFeature;

// Indexes of keys that occur at least twice, grouped: groups in key order,
// indexes ascending within each.
[[nodiscard]] std::vector<std::vector<std::size_t>> groupEqualKeys(const std::vector<std::string>& keys);

// 32 lowercase hexadecimal digits: FNV-1a 64 of the text, then a second
// 64-bit hash with its own start and a shift folded in after each byte.
[[nodiscard]] std::string regionKeyDigest(std::string_view text);

// Fills every piece's reference from its curve (pieceCurves: each piece's
// index into `curves`, which are in identity order) and its end vertices.
void assignRegionPieceReferences(SketchRegionResult& result, const std::vector<SketchRegionCurve>& curves,
                                 const std::vector<std::size_t>& pieceCurves);

// "region-v1/", the sketch identity, "/" and the digest of the references
// of every use of the region's loops, sorted, each followed by ";".
[[nodiscard]] std::string regionKey(const SketchFeature& sketch, const SketchRegionResult& result,
                                    const SketchRegion& region);

}  // namespace morvi::document
