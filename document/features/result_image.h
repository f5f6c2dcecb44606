#pragma once

#include <cstdint>
#include <vector>

namespace morvi::document {

struct BodyFeature;

// The native imported-feature encoding of the feature's result with the
// header reset and the output bodies dropped, so that two results compare by
// their geometry and source fields alone; empty when there is no result.
[[nodiscard]] std::vector<std::uint8_t> encodedResultImage(const BodyFeature& feature);

}  // namespace morvi::document
