#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace morvi::codec {

// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78). Every checksum of the
// program's own files and records uses it.
std::uint32_t crc32c(std::span<const std::uint8_t> bytes);

// Continues a finished CRC over more bytes: crc32cUpdate(crc32c(A), B) equals
// crc32c(A followed by B).
std::uint32_t crc32cUpdate(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// The CRC of A followed by B from the CRCs of A and B and the length of B,
// without touching the bytes. Correct for every 64-bit length.
std::uint32_t crc32cCombine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);

// The portable slicing-by-eight path, exposed so tests and benchmarks can check
// it against the hardware path on machines that have one.
std::uint32_t crc32cUpdatePortable(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace morvi::codec
