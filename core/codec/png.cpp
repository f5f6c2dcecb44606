#include "core/codec/png.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

#include "core/codec/deflate.h"
#include "core/codec/paeth_predictor.h"
#include "core/codec/rgb_image.h"

namespace morvi::codec {
namespace {

constexpr std::array<std::uint32_t, 256> makeCrc32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrc32Table = makeCrc32Table();

void appendBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void appendChunk(std::vector<std::uint8_t>& out, const char type[4], std::span<const std::uint8_t> data) {
    appendBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBe32(out, crc32(std::span<const std::uint8_t>(out).subspan(typeStart)));
}

inline unsigned score(std::uint8_t b) {
    return static_cast<unsigned>(std::abs(static_cast<int>(static_cast<std::int8_t>(b))));
}

// Filters one row with each of the five filters and appends the cheapest
// (lowest sum of absolute signed bytes; ties to the lower filter number).
void appendFilteredRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t length,
                       std::array<std::vector<std::uint8_t>, 5>& candidates, std::vector<std::uint8_t>& out) {
    constexpr std::size_t kPixel = 3;
    std::array<std::uint64_t, 5> scores{};
    for (std::size_t i = 0; i < length; ++i) {
        const int x = row[i];
        const int a = i >= kPixel ? row[i - kPixel] : 0;
        const int b = above[i];
        const int c = i >= kPixel ? above[i - kPixel] : 0;
        const std::uint8_t filtered[5] = {
            static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x - a), static_cast<std::uint8_t>(x - b),
            static_cast<std::uint8_t>(x - ((a + b) >> 1)), static_cast<std::uint8_t>(x - paethPredictor(a, b, c))};
        for (int f = 0; f < 5; ++f) {
            candidates[static_cast<std::size_t>(f)][i] = filtered[f];
            scores[static_cast<std::size_t>(f)] += score(filtered[f]);
        }
    }
    std::size_t best = 0;
    for (std::size_t f = 1; f < 5; ++f) {
        if (scores[f] < scores[best]) best = f;
    }
    out.push_back(static_cast<std::uint8_t>(best));
    out.insert(out.end(), candidates[best].begin(), candidates[best].begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = kCrc32Table[(c ^ b) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> encodePng(const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        throw std::invalid_argument("PNG encoding needs a complete non-empty RGB image");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    std::array<std::vector<std::uint8_t>, 5> candidates;
    for (auto& c : candidates) c.resize(rowBytes);
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* above = y == 0 ? zeros.data() : row - rowBytes;
        appendFilteredRow(row, above, rowBytes, candidates, filtered);
    }
    const std::vector<std::uint8_t> compressed = zlibCompress(filtered);
    // A chunk length above 2^31 - 1 is not a valid PNG.
    if (compressed.size() > 0x7FFFFFFFu) throw std::invalid_argument("PNG image is too large to encode");

    std::vector<std::uint8_t> out;
    out.reserve(compressed.size() + 64);
    static constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    out.insert(out.end(), kSignature, kSignature + 8);
    std::vector<std::uint8_t> header;
    appendBe32(header, static_cast<std::uint32_t>(image.width));
    appendBe32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", compressed);
    appendChunk(out, "IEND", {});
    return out;
}

}  // namespace morvi::codec
