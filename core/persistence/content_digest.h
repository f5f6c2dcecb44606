#pragma once

#include <cstdint>
#include <span>

namespace morvi::document::persistence {

// XXH64 with seed 0 of the bytes: the name of a content object.
std::uint64_t contentDigest(std::span<const std::uint8_t> bytes);

}  // namespace morvi::document::persistence
