#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morvi::codec {

struct RgbImage;

// An 8-bit truecolour, non-interlaced PNG file with one IDAT chunk. Throws
// std::invalid_argument unless the image is non-empty and its pixel vector
// holds exactly width x height x 3 bytes.
std::vector<std::uint8_t> encodePng(const RgbImage& image);

// The standard CRC-32 of PNG chunks (reflected polynomial 0xEDB88320).
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace morvi::codec
