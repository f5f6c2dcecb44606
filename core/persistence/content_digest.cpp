#include "core/persistence/content_digest.h"

#include "core/codec/xxh64.h"

namespace morvi::document::persistence {

std::uint64_t contentDigest(std::span<const std::uint8_t> bytes) { return codec::xxh64(bytes); }

}  // namespace morvi::document::persistence
