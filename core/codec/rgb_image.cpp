#include "core/codec/rgb_image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace morvi::codec {
namespace {

struct GammaTables {
    std::array<double, 256> toLinear{};
    std::array<std::uint8_t, 4096> fromLinear{};
};

const GammaTables& gammaTables() {
    static const GammaTables tables = [] {
        GammaTables t;
        for (int v = 0; v < 256; ++v) t.toLinear[v] = std::pow(v / 255.0, 2.2);
        for (int k = 0; k < 4096; ++k) {
            t.fromLinear[k] = static_cast<std::uint8_t>(std::lround(std::pow(k / 4095.0, 1.0 / 2.2) * 255.0));
        }
        return t;
    }();
    return tables;
}

}  // namespace

RgbImage::RgbImage(std::int32_t w, std::int32_t h, std::array<std::uint8_t, 3> colour) {
    if (w < 0 || h < 0) throw std::invalid_argument("Image size must not be negative");
    width = w;
    height = h;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    pixels.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        pixels[3 * i] = colour[0];
        pixels[3 * i + 1] = colour[1];
        pixels[3 * i + 2] = colour[2];
    }
}

std::vector<std::vector<BoxWeight>> boxFilterWeights(std::int32_t source, std::int32_t target) {
    std::vector<std::vector<BoxWeight>> weights(static_cast<std::size_t>(std::max(target, 0)));
    if (source <= 0 || target <= 0) return weights;
    const double scale = static_cast<double>(source) / target;
    for (std::int32_t i = 0; i < target; ++i) {
        const double low = i * scale;
        const double high = (i + 1) * scale;
        const auto first = static_cast<std::int32_t>(std::floor(low));
        const auto last = std::min(static_cast<std::int32_t>(std::ceil(high)), source);
        for (std::int32_t j = first; j < last; ++j) {
            const double overlap = std::min<double>(j + 1, high) - std::max<double>(j, low);
            if (overlap > 0) weights[static_cast<std::size_t>(i)].push_back({j, overlap / scale});
        }
    }
    return weights;
}

RgbImage downscaleImage(const RgbImage& image, std::int32_t maximumEdge) {
    if (maximumEdge <= 0) throw std::invalid_argument("The maximum edge must be positive");
    const std::int32_t longer = std::max(image.width, image.height);
    if (longer <= maximumEdge) return image;
    const double factor = static_cast<double>(maximumEdge) / longer;
    const auto newWidth = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(image.width * factor)));
    const auto newHeight = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(factor * image.height)));
    const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
    if (image.width < 0 || image.height < 0 || image.pixels.size() != expected) {
        throw std::invalid_argument("Image pixels do not match its size");
    }
    const GammaTables& gamma = gammaTables();
    const auto columns = boxFilterWeights(image.width, newWidth);
    const auto rows = boxFilterWeights(image.height, newHeight);

    // Horizontal pass in linear light: new width x old height x 3 doubles.
    std::vector<double> horizontal(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(image.height) * 3);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width * 3;
        double* dst = horizontal.data() + static_cast<std::size_t>(y) * newWidth * 3;
        for (std::int32_t x = 0; x < newWidth; ++x) {
            double r = 0, g = 0, b = 0;
            for (const BoxWeight& w : columns[static_cast<std::size_t>(x)]) {
                const std::uint8_t* px = src + static_cast<std::size_t>(w.source) * 3;
                r += w.weight * gamma.toLinear[px[0]];
                g += w.weight * gamma.toLinear[px[1]];
                b += w.weight * gamma.toLinear[px[2]];
            }
            dst[3 * x] = r;
            dst[3 * x + 1] = g;
            dst[3 * x + 2] = b;
        }
    }

    RgbImage result;
    result.width = newWidth;
    result.height = newHeight;
    result.pixels.resize(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight) * 3);
    const std::size_t rowValues = static_cast<std::size_t>(newWidth) * 3;
    std::vector<double> accumulator(rowValues);
    for (std::int32_t y = 0; y < newHeight; ++y) {
        std::fill(accumulator.begin(), accumulator.end(), 0.0);
        for (const BoxWeight& w : rows[static_cast<std::size_t>(y)]) {
            const double* src = horizontal.data() + static_cast<std::size_t>(w.source) * rowValues;
            for (std::size_t i = 0; i < rowValues; ++i) accumulator[i] += w.weight * src[i];
        }
        std::uint8_t* dst = result.pixels.data() + static_cast<std::size_t>(y) * rowValues;
        for (std::size_t i = 0; i < rowValues; ++i) {
            const double linear = std::clamp(accumulator[i], 0.0, 1.0);
            dst[i] = gamma.fromLinear[static_cast<std::size_t>(std::lround(linear * 4095.0))];
        }
    }
    return result;
}

}  // namespace morvi::codec
