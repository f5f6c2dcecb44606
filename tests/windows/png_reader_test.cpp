// The PNG reader of the program's resources: every colour type and row filter
// it accepts, the images the program carries, and files that are damaged,
// hostile or of a kind it does not read.

#include "core/codec/png_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codec/deflate.h"
#include "core/codec/png.h"
#include "core/codec/rgb_image.h"
#include "windows/program_resources.h"

namespace morvi::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

void appendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(Bytes& out, const std::string& type, const Bytes& data) {
    appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    appendBigEndian32(out, crc32(typed));
}

Bytes header(std::uint32_t width, std::uint32_t height, std::uint8_t colourType, std::uint8_t bitDepth = 8,
             std::uint8_t interlace = 0) {
    Bytes data;
    appendBigEndian32(data, width);
    appendBigEndian32(data, height);
    data.insert(data.end(), {bitDepth, colourType, 0, 0, interlace});
    return data;
}

// A whole file from its parts; `rows` are the filtered rows, filter byte first.
struct PngParts {
    Bytes ihdr;
    std::vector<std::pair<std::string, Bytes>> before;  // chunks between IHDR and IDAT
    Bytes rows;
    int idatPieces = 1;
};

Bytes buildPng(const PngParts& parts) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendChunk(out, "IHDR", parts.ihdr);
    for (const auto& [type, data] : parts.before) appendChunk(out, type, data);
    const Bytes stream = zlibCompress(parts.rows);
    const std::size_t piece = (stream.size() + parts.idatPieces - 1) / parts.idatPieces;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        appendChunk(out, "IDAT", Bytes(stream.begin() + at, stream.begin() + std::min(stream.size(), at + piece)));
    }
    appendChunk(out, "IEND", {});
    return out;
}

std::vector<std::uint32_t> pixelsOf(const RgbaImage& image) {
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        pixels.push_back((std::uint32_t{image.pixels[i]} << 24) | (std::uint32_t{image.pixels[i + 1]} << 16) |
                         (std::uint32_t{image.pixels[i + 2]} << 8) | image.pixels[i + 3]);
    }
    return pixels;
}

TEST(PngReaderTest, ReadsWhatTheProgramsOwnWriterWrites) {
    RgbImage image(5, 3, {10, 20, 30});
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 17 + 3);
    std::string error;
    const auto decoded = decodePng(encodePng(image), error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width, 5);
    EXPECT_EQ(decoded->height, 3);
    for (std::size_t p = 0; p < 15; ++p) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(decoded->pixels[4 * p + c], image.pixels[3 * p + c]);
        EXPECT_EQ(decoded->pixels[4 * p + 3], 255);
    }
}

// Two rows of two RGBA pixels, the second row filtered with each filter type.
// Raw pixels: row 0 = (10,20,30,40) (50,60,70,80); row 1 = (90,100,110,120) (130,140,150,160).
TEST(PngReaderTest, UndoesEveryRowFilter) {
    const Bytes row0{10, 20, 30, 40, 50, 60, 70, 80};
    const Bytes row1{90, 100, 110, 120, 130, 140, 150, 160};
    auto filtered = [&](int filter) {
        Bytes out{static_cast<std::uint8_t>(filter)};
        for (std::size_t x = 0; x < row1.size(); ++x) {
            const int left = x >= 4 ? row1[x - 4] : 0;
            const int up = row0[x];
            const int upLeft = x >= 4 ? row0[x - 4] : 0;
            int predictor = 0;
            switch (filter) {
                case 1:
                    predictor = left;
                    break;
                case 2:
                    predictor = up;
                    break;
                case 3:
                    predictor = (left + up) / 2;
                    break;
                case 4: {
                    const int p = left + up - upLeft;
                    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                    predictor = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
                    break;
                }
                default:
                    break;
            }
            out.push_back(static_cast<std::uint8_t>(row1[x] - predictor));
        }
        return out;
    };
    for (int filter = 0; filter <= 4; ++filter) {
        SCOPED_TRACE(filter);
        PngParts parts{header(2, 2, 6), {}, {0}};
        parts.rows.insert(parts.rows.end(), row0.begin(), row0.end());
        const Bytes second = filtered(filter);
        parts.rows.insert(parts.rows.end(), second.begin(), second.end());
        std::string error;
        const auto decoded = decodePng(buildPng(parts), error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(pixelsOf(*decoded), (std::vector<std::uint32_t>{0x0A141E28, 0x323C4650, 0x5A646E78, 0x828C96A0}));
    }
}

TEST(PngReaderTest, ExpandsEveryColourTypeToStraightRgba) {
    struct Case {
        const char* name;
        std::uint8_t colourType;
        std::vector<std::pair<std::string, Bytes>> before;
        Bytes rows;  // one row of two pixels, filter byte first
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"grey", 0, {}, {0, 0x40, 0xC0}, {0x404040FF, 0xC0C0C0FF}},
        {"grey with a transparent key", 0, {{"tRNS", {0x00, 0xC0}}}, {0, 0x40, 0xC0}, {0x404040FF, 0xC0C0C000}},
        {"truecolour with a transparent key",
         2,
         {{"tRNS", {0, 1, 0, 2, 0, 3}}},
         {0, 1, 2, 3, 4, 5, 6},
         {0x01020300, 0x040506FF}},
        {"palette with alpha",
         3,
         {{"PLTE", {255, 0, 0, 0, 0, 255}}, {"tRNS", {128}}},
         {0, 1, 0},
         {0x0000FFFF, 0xFF000080}},
        {"grey with alpha", 4, {}, {0, 0x10, 0x20, 0x30, 0x40}, {0x10101020, 0x30303040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto decoded = decodePng(buildPng({header(2, 1, c.colourType), c.before, c.rows}), error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(pixelsOf(*decoded), c.expected);
    }
}

TEST(PngReaderTest, ImageDataMaySpanSeveralChunks) {
    Bytes rows;
    for (int y = 0; y < 16; ++y) {
        rows.push_back(0);
        for (int x = 0; x < 16; ++x)
            rows.insert(rows.end(), {static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 7});
    }
    std::string error;
    const auto decoded = decodePng(buildPng({header(16, 16, 2), {}, rows, 5}), error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->pixels[4 * (16 * 9 + 3)], 48);
    EXPECT_EQ(decoded->pixels[4 * (16 * 9 + 3) + 1], 144);
}

TEST(PngReaderTest, RefusesDamagedHostileAndUnsupportedFiles) {
    const Bytes rgbRow{0, 1, 2, 3};
    const Bytes good = buildPng({header(1, 1, 2), {}, rgbRow});
    std::string error;
    ASSERT_TRUE(decodePng(good, error)) << error;

    auto corrupt = [&](std::size_t offset) {
        Bytes copy = good;
        copy[offset] ^= 0x01;
        return copy;
    };
    Bytes badAdler = good;
    {
        // Rebuild with a wrong trailer but honest chunk checksums.
        Bytes stream = zlibCompress(rgbRow);
        stream.back() ^= 0xFF;
        badAdler = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        appendChunk(badAdler, "IHDR", header(1, 1, 2));
        appendChunk(badAdler, "IDAT", stream);
        appendChunk(badAdler, "IEND", {});
    }
    Bytes hugeLength(good.begin(), good.begin() + 8);
    appendBigEndian32(hugeLength, 0xFFFFFFF0u);
    hugeLength.insert(hugeLength.end(), {'I', 'H', 'D', 'R'});
    Bytes splitIdat = buildPng({header(1, 1, 2), {}, rgbRow, 2});
    {
        // A private chunk between the two image data chunks.
        Bytes rebuilt{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        const Bytes stream = zlibCompress(rgbRow);
        appendChunk(rebuilt, "IHDR", header(1, 1, 2));
        appendChunk(rebuilt, "IDAT", Bytes(stream.begin(), stream.begin() + 3));
        appendChunk(rebuilt, "tEXt", {'a', 0, 'b'});
        appendChunk(rebuilt, "IDAT", Bytes(stream.begin() + 3, stream.end()));
        appendChunk(rebuilt, "IEND", {});
        splitIdat = rebuilt;
    }

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"wrong signature", corrupt(1)},
        {"header checksum", corrupt(20)},
        {"truncated before the end chunk", Bytes(good.begin(), good.end() - 12)},
        {"truncated inside a chunk", Bytes(good.begin(), good.begin() + 30)},
        {"chunk length beyond the file", hugeLength},
        {"image data checksum", badAdler},
        {"image data interrupted by another chunk", splitIdat},
        {"zero width", buildPng({header(0, 1, 2), {}, {0}})},
        {"too wide", buildPng({header(kMaxPngEdge + 1, 1, 2), {}, rgbRow})},
        {"too many pixels", buildPng({header(kMaxPngEdge, kMaxPngEdge, 2), {}, rgbRow})},
        {"sixteen bits", buildPng({header(1, 1, 2, 16), {}, {0, 0, 0, 0, 0, 0, 0}})},
        {"interlaced", buildPng({header(1, 1, 2, 8, 1), {}, rgbRow})},
        {"colour type 5", buildPng({header(1, 1, 5), {}, rgbRow})},
        {"too few rows", buildPng({header(1, 2, 2), {}, rgbRow})},
        {"extra bytes after the rows", buildPng({header(1, 1, 2), {}, {0, 1, 2, 3, 4}})},
        {"row filter 5", buildPng({header(1, 1, 2), {}, {5, 1, 2, 3}})},
        {"palette missing", buildPng({header(1, 1, 3), {}, {0, 0}})},
        {"palette index out of range", buildPng({header(1, 1, 3), {{"PLTE", {1, 2, 3}}}, {0, 1}})},
        {"palette of 257 entries", buildPng({header(1, 1, 3), {{"PLTE", Bytes(3 * 257, 1)}}, {0, 0}})},
        {"transparency longer than the palette",
         buildPng({header(1, 1, 3), {{"PLTE", {1, 2, 3}}, {"tRNS", {1, 2}}}, {0, 0}})},
        {"transparency for an alpha image", buildPng({header(1, 1, 6), {{"tRNS", {1}}}, {0, 1, 2, 3, 4}})},
        {"unknown critical chunk", buildPng({header(1, 1, 2), {{"ABCD", {}}}, rgbRow})},
        {"second header", buildPng({header(1, 1, 2), {{"IHDR", header(1, 1, 2)}}, rgbRow})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(decodePng(c.bytes, error));
        EXPECT_FALSE(error.empty());
    }
    // Ancillary chunks the reader does not know are skipped.
    EXPECT_TRUE(decodePng(buildPng({header(1, 1, 2), {{"tIME", {1, 2, 3, 4, 5, 6, 7}}}, rgbRow}), error)) << error;
}

TEST(PngReaderTest, ProgramArtworkDecodesWithAlpha) {
    for (const int id : {windows::kWordmarkResource, windows::kEmblemResource}) {
        SCOPED_TRACE(id);
        std::string error;
        const auto image = decodePng(windows::programResource(id), error);
        ASSERT_TRUE(image) << error;
        EXPECT_GT(image->width, 0);
        bool transparent = false;
        bool opaque = false;
        for (std::size_t i = 3; i < image->pixels.size(); i += 4) {
            transparent = transparent || image->pixels[i] == 0;
            opaque = opaque || image->pixels[i] == 255;
        }
        EXPECT_TRUE(transparent && opaque) << "artwork is drawn over the card through its alpha";
    }
    std::string error;
    const auto wordmark = decodePng(windows::programResource(windows::kWordmarkResource), error);
    ASSERT_TRUE(wordmark);
    EXPECT_GT(wordmark->width, 2 * wordmark->height) << "the wordmark is a wide image";
    EXPECT_TRUE(windows::programResource(202).empty());
}

}  // namespace
}  // namespace morvi::codec
