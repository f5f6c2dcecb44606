#pragma once
// Reads the PNG images the program carries as resources: 8-bit greyscale,
// truecolour, palette, grey with alpha and truecolour with alpha, without
// interlacing. Every chunk's CRC-32 and the zlib stream's Adler-32 are checked;
// a damaged or unsupported file is refused, never half-decoded.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morvi::codec {

// Rows from the top, four bytes per pixel (red, green, blue, alpha), straight
// (not premultiplied) alpha.
struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Largest accepted width and height, and largest pixel count; larger images
// are refused before anything is allocated for them.
inline constexpr std::int32_t kMaxPngEdge = 16384;
inline constexpr std::uint64_t kMaxPngPixels = 64ull * 1024 * 1024;

// The decoded image, or none with `error` saying why.
std::optional<RgbaImage> decodePng(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace morvi::codec
