#pragma once
// Writes packed 0x00RRGGBB pixels as PNG under the test's working folder in
// the build tree (renderer_frames/<name>.png), so that what a test checked
// can be seen.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/codec/png.h"
#include "core/codec/rgb_image.h"

namespace morvi::viewport::test {

inline void writePackedPixelsPng(const std::vector<std::uint32_t>& pixels, int width, int height,
                                 const std::string& name) {
    codec::RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.reserve(pixels.size() * 3);
    for (const std::uint32_t value : pixels) {
        image.pixels.push_back(static_cast<std::uint8_t>(value >> 16));
        image.pixels.push_back(static_cast<std::uint8_t>(value >> 8));
        image.pixels.push_back(static_cast<std::uint8_t>(value));
    }
    const std::vector<std::uint8_t> png = codec::encodePng(image);
    std::filesystem::create_directories("renderer_frames");
    std::ofstream("renderer_frames/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

}  // namespace morvi::viewport::test
