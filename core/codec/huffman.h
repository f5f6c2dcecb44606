#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morvi::codec {

// Code lengths (one byte per symbol, 0 = unused) of a Huffman code for the
// symbol counts, no code longer than `lengthLimit`.
std::vector<std::uint8_t> huffmanCodeLengths(std::span<const std::uint32_t> counts, unsigned lengthLimit);

// Canonical codes (assigned by length, then symbol) for the lengths, each
// already bit-reversed so it can be written least significant bit first.
std::vector<std::uint16_t> canonicalReversedCodes(std::span<const std::uint8_t> lengths);

}  // namespace morvi::codec
