#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace morvi::codec {

// Rows from the top, three bytes (red, green, blue) per pixel, no padding.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;

    RgbImage() = default;
    // Every pixel the given colour; throws std::invalid_argument for a
    // negative size.
    RgbImage(std::int32_t width, std::int32_t height, std::array<std::uint8_t, 3> colour);
};

// Box weights of one output sample over the source samples it covers.
struct BoxWeight {
    std::int32_t source;
    double weight;
};

// For each of the `target` outputs, the source samples and their weights
// (summing to 1) of a box filter from `source` samples.
std::vector<std::vector<BoxWeight>> boxFilterWeights(std::int32_t source, std::int32_t target);

// Gamma-correct box downscale so the longer edge is at most `maximumEdge`;
// a copy when the image already fits.
RgbImage downscaleImage(const RgbImage& image, std::int32_t maximumEdge);

}  // namespace morvi::codec
