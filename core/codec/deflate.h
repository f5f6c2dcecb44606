#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace morvi::codec {

class BitWriter;

// One LZ77 token: a literal (value = the byte, distance 0) or a match
// (value = length 3..258, distance 1..32768).
struct Token {
    std::uint16_t value = 0;
    std::uint16_t distance = 0;
};

// Raw DEFLATE stream (no header, no checksum) of the bytes.
std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> bytes);

// Writes one block of tokens in the cheapest of the stored, fixed and dynamic
// forms. `covered` holds the input bytes the tokens stand for.
void writeDeflateBlock(BitWriter& writer, std::span<const Token> tokens, std::span<const std::uint8_t> covered,
                       bool final);

// Decodes a raw DEFLATE stream that must end exactly at the end of `input`.
// The output is cleared first and never grows beyond `outputLimit` bytes. On
// failure returns false, sets `error` and leaves what was decoded in `output`.
bool inflate(std::span<const std::uint8_t> input, std::size_t outputLimit, std::vector<std::uint8_t>& output,
             std::string& error);

// The zlib stream: header 78 9C, the raw DEFLATE stream, the Adler-32 of the
// bytes (most significant byte first).
std::vector<std::uint8_t> zlibCompress(std::span<const std::uint8_t> bytes);

std::uint32_t adler32(std::span<const std::uint8_t> bytes);

}  // namespace morvi::codec
