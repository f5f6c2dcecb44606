#pragma once

// The content key of an encoded record: XXH64 (seed 0) of the bytes, their
// count and their CRC-32C, as the content object store names objects.

#include <cstdint>
#include <span>

#include "document/persistence/content_object.h"

namespace morvi::topology {

[[nodiscard]] std::uint64_t xxh64Digest(std::span<const std::uint8_t> bytes) noexcept;
[[nodiscard]] document::persistence::ContentObjectKey encodedContentKey(std::span<const std::uint8_t> bytes);

}  // namespace morvi::topology
