#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/codec/base64.h"
#include "core/codec/deflate.h"
#include "core/codec/png.h"
#include "core/codec/rgb_image.h"
#include "tests/core/codec/codec_test_util.h"

namespace morvi::codec {
namespace {

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits a PNG file into chunks, checking the signature and each chunk's CRC.
std::vector<Chunk> readChunks(const std::vector<std::uint8_t>& png) {
    static const std::vector<std::uint8_t> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<Chunk> chunks;
    EXPECT_TRUE(std::equal(kSignature.begin(), kSignature.end(), png.begin()));
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const std::uint32_t length = be32(png, pos);
        EXPECT_LE(pos + 12 + length, png.size());
        if (pos + 12 + length > png.size()) break;
        const std::vector<std::uint8_t> typeAndData(png.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                                    png.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length));
        EXPECT_EQ(crc32(typeAndData), be32(png, pos + 8 + length)) << "chunk at " << pos;
        chunks.push_back({std::string(typeAndData.begin(), typeAndData.begin() + 4),
                          std::vector<std::uint8_t>(typeAndData.begin() + 4, typeAndData.end())});
        pos += 12 + length;
    }
    EXPECT_EQ(pos, png.size());
    return chunks;
}

int paethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Decodes our own PNG output back to pixels: chunks, zlib, unfiltering.
RgbImage decodePng(const std::vector<std::uint8_t>& png) {
    const auto chunks = readChunks(png);
    EXPECT_EQ(chunks.size(), 3u);
    if (chunks.size() != 3) return {};
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    const auto& ihdr = chunks[0].data;
    EXPECT_EQ(std::vector<std::uint8_t>(ihdr.begin() + 8, ihdr.end()), (std::vector<std::uint8_t>{8, 2, 0, 0, 0}));
    RgbImage image;
    image.width = static_cast<std::int32_t>(be32(ihdr, 0));
    image.height = static_cast<std::int32_t>(be32(ihdr, 4));
    const auto& z = chunks[1].data;
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[1], 0x9C);
    std::vector<std::uint8_t> filtered;
    std::string error;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    EXPECT_TRUE(inflate(std::span<const std::uint8_t>(z).subspan(2, z.size() - 6),
                        (rowBytes + 1) * static_cast<std::size_t>(image.height), filtered, error))
        << error;
    EXPECT_EQ(adler32(filtered), be32(z, z.size() - 4));
    image.pixels.resize(rowBytes * static_cast<std::size_t>(image.height));
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* in = filtered.data() + static_cast<std::size_t>(y) * (rowBytes + 1);
        std::uint8_t* out = image.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* above = y > 0 ? out - rowBytes : nullptr;
        const int filter = in[0];
        EXPECT_LE(filter, 4);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= 3 ? out[i - 3] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i >= 3 ? above[i - 3] : 0;
            const int predictor = filter == 0   ? 0
                                  : filter == 1 ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                                : paethPredictor(a, b, c);
            out[i] = static_cast<std::uint8_t>(in[1 + i] + predictor);
        }
    }
    return image;
}

RgbImage gradientImage(std::int32_t w, std::int32_t h) {
    RgbImage image(w, h, {0, 0, 0});
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 3;
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, h - 1));
            p[2] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
        }
    }
    return image;
}

TEST(PngTest, EncodedFilesDecodeToTheSamePixels) {
    RgbImage noisy(37, 23, {0, 0, 0});
    noisy.pixels = test::randomBytes(noisy.pixels.size(), 8);
    const RgbImage images[] = {RgbImage(1, 1, {10, 200, 30}), gradientImage(64, 48), gradientImage(1, 300),
                               gradientImage(300, 1), noisy};
    for (const RgbImage& image : images) {
        SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height));
        const RgbImage decoded = decodePng(encodePng(image));
        EXPECT_EQ(decoded.width, image.width);
        EXPECT_EQ(decoded.height, image.height);
        EXPECT_EQ(decoded.pixels, image.pixels);
    }
}

TEST(PngTest, OneByOneImageIsOneFilteredRowOfFourBytes) {
    const auto png = encodePng(RgbImage(1, 1, {1, 2, 3}));
    const auto chunks = readChunks(png);
    ASSERT_EQ(chunks.size(), 3u);
    std::vector<std::uint8_t> raw;
    std::string error;
    const auto& z = chunks[1].data;
    ASSERT_TRUE(inflate(std::span<const std::uint8_t>(z).subspan(2, z.size() - 6), 100, raw, error)) << error;
    EXPECT_EQ(raw, (std::vector<std::uint8_t>{0, 1, 2, 3}));
}

TEST(PngTest, ChoosesTheFilterWithTheLowestScore) {
    // Rows that repeat the row above are cheapest as Up (all zeros); the
    // first row of a horizontal ramp is cheapest as Sub.
    RgbImage image(50, 4, {0, 0, 0});
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 50; ++x) {
            for (int c = 0; c < 3; ++c)
                image.pixels[(static_cast<std::size_t>(y) * 50 + x) * 3 + c] = static_cast<std::uint8_t>(100 + x);
        }
    }
    const auto chunks = readChunks(encodePng(image));
    ASSERT_EQ(chunks.size(), 3u);
    std::vector<std::uint8_t> raw;
    std::string error;
    const auto& z = chunks[1].data;
    ASSERT_TRUE(inflate(std::span<const std::uint8_t>(z).subspan(2, z.size() - 6), 10000, raw, error));
    const std::size_t stride = 1 + 150;
    EXPECT_EQ(raw[0], 1) << "first row: Sub";
    for (int y = 1; y < 4; ++y) EXPECT_EQ(raw[y * stride], 2) << "row " << y << ": Up";
}

TEST(PngTest, RefusesIncompleteOrEmptyImages) {
    RgbImage shortPixels(4, 4, {0, 0, 0});
    shortPixels.pixels.pop_back();
    RgbImage longPixels(4, 4, {0, 0, 0});
    longPixels.pixels.push_back(0);
    const RgbImage bad[] = {RgbImage(), RgbImage(0, 5, {0, 0, 0}), RgbImage(5, 0, {0, 0, 0}), shortPixels, longPixels};
    for (const RgbImage& image : bad) {
        try {
            encodePng(image);
            ADD_FAILURE() << "accepted " << image.width << "x" << image.height;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "PNG encoding needs a complete non-empty RGB image");
        }
    }
}

TEST(RgbImageTest, FilledConstructionAndNegativeSizes) {
    const RgbImage image(2, 3, {7, 8, 9});
    ASSERT_EQ(image.pixels.size(), 18u);
    for (std::size_t i = 0; i < 18; i += 3)
        EXPECT_EQ(image.pixels[i] * 100 + image.pixels[i + 1] * 10 + image.pixels[i + 2], 789);
    EXPECT_TRUE(RgbImage(0, 0, {1, 1, 1}).pixels.empty());
    EXPECT_THROW(RgbImage(-1, 2, {0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(RgbImage(2, -1, {0, 0, 0}), std::invalid_argument);
}

TEST(DownscaleTest, SizesKeepTheAspectAndNeverDropBelowOne) {
    struct Case {
        std::int32_t w, h, maxEdge, expectW, expectH;
    };
    const Case cases[] = {
        {4000, 1000, 1000, 1000, 250}, {3, 1000, 10, 1, 10}, {1000, 3, 10, 10, 1},
        {1600, 1000, 800, 800, 500},   {10, 10, 10, 10, 10}, {7, 5, 100, 7, 5},
    };
    for (const Case& c : cases) {
        const RgbImage out = downscaleImage(RgbImage(c.w, c.h, {50, 60, 70}), c.maxEdge);
        EXPECT_EQ(out.width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(out.height, c.expectH) << c.w << "x" << c.h;
        EXPECT_EQ(out.pixels.size(), static_cast<std::size_t>(out.width) * out.height * 3);
    }
    EXPECT_THROW(downscaleImage(RgbImage(4, 4, {0, 0, 0}), 0), std::invalid_argument);
    EXPECT_THROW(downscaleImage(RgbImage(4, 4, {0, 0, 0}), -3), std::invalid_argument);
}

TEST(DownscaleTest, AveragesInLinearLight) {
    // Uniform colours survive up to the rounding of the two tables.
    for (std::uint8_t v : {0, 1, 17, 128, 200, 254, 255}) {
        const RgbImage out = downscaleImage(RgbImage(30, 20, {v, v, v}), 7);
        for (std::uint8_t p : out.pixels) EXPECT_NEAR(p, v, 1) << int(v);
    }
    // Black and white columns average to about 186 in linear light, not 128.
    RgbImage stripes(2, 1, {0, 0, 0});
    stripes.pixels = {0, 0, 0, 255, 255, 255};
    const RgbImage grey = downscaleImage(stripes, 1);
    ASSERT_EQ(grey.pixels.size(), 3u);
    const double expected = std::pow(0.5, 1 / 2.2) * 255;
    EXPECT_NEAR(grey.pixels[0], expected, 1.0);
}

TEST(DownscaleTest, BoxWeightsCoverEachOutputExactly) {
    for (auto [n, m] : {std::pair{10, 3}, std::pair{7, 7}, std::pair{1000, 999}, std::pair{5, 1}, std::pair{3, 2}}) {
        const auto weights = boxFilterWeights(n, m);
        ASSERT_EQ(weights.size(), static_cast<std::size_t>(m));
        std::vector<double> perSource(static_cast<std::size_t>(n), 0.0);
        for (const auto& output : weights) {
            double sum = 0;
            for (const auto& w : output) {
                ASSERT_GE(w.source, 0);
                ASSERT_LT(w.source, n);
                EXPECT_GT(w.weight, 0);
                sum += w.weight;
                perSource[static_cast<std::size_t>(w.source)] += w.weight;
            }
            EXPECT_NEAR(sum, 1.0, 1e-12);
        }
        // Every source sample contributes m/n in total.
        for (double s : perSource) EXPECT_NEAR(s, static_cast<double>(m) / n, 1e-12);
    }
}

TEST(DownscaleTest, RefusesPixelsThatDoNotMatchTheSize) {
    RgbImage broken(100, 100, {0, 0, 0});
    broken.pixels.resize(10);
    EXPECT_THROW(downscaleImage(broken, 10), std::invalid_argument);
}

TEST(Base64Test, EncodesRfc4648Vectors) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"", ""},
                          {"a", "YQ=="},
                          {"ab", "YWI="},
                          {"abc", "YWJj"},
                          {"foobar", "Zm9vYmFy"},
                          {"fooba", "Zm9vYmE="},
                          {"\xFB\xFF\xBF", "+/+/"}};
    for (const Case& c : cases) EXPECT_EQ(encodeBase64(test::bytesOf(c.in)), c.out) << c.in;
    EXPECT_EQ(encodeBase64(std::vector<std::uint8_t>{0, 0, 0, 0}), "AAAAAA==");
}

}  // namespace
}  // namespace morvi::codec
