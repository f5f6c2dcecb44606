#pragma once

#include <cstdint>
#include <span>

namespace morvi::codec {

// XXH64 with seed 0: the digest that names content objects and encoded records.
[[nodiscard]] std::uint64_t xxh64(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace morvi::codec
