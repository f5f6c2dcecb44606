#include "topology/encoding/content_key.h"

#include "core/codec/crc32c.h"
#include "core/codec/xxh64.h"

namespace morvi::topology {

std::uint64_t xxh64Digest(std::span<const std::uint8_t> bytes) noexcept { return codec::xxh64(bytes); }

document::persistence::ContentObjectKey encodedContentKey(std::span<const std::uint8_t> bytes) {
    return {xxh64Digest(bytes), bytes.size(), codec::crc32c(bytes)};
}

}  // namespace morvi::topology
