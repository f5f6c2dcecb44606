#pragma once

#include <cstddef>
#include <cstdint>

namespace morvi::step {

// The length of the well-formed multi-byte UTF-8 sequence at `bytes` (lead
// 0xC2..0xF4, continuation bytes present, no overlong form, no surrogate,
// nothing above 0x10FFFF) with its code point, or 0 for anything else.
std::size_t decodeUtf8Sequence(const unsigned char* bytes, std::size_t available, std::uint32_t& codePoint);

}  // namespace morvi::step
