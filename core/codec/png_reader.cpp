#include "core/codec/png_reader.h"

#include <array>
#include <cstdlib>

#include "core/codec/deflate.h"
#include "core/codec/paeth_predictor.h"
#include "core/codec/png.h"

namespace morvi::codec {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

enum ColourType : std::uint8_t { grey = 0, truecolour = 2, palette = 3, greyAlpha = 4, truecolourAlpha = 6 };

std::uint32_t readBigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

int channelsOf(std::uint8_t colourType) {
    switch (colourType) {
        case grey:
            return 1;
        case truecolour:
            return 3;
        case palette:
            return 1;
        case greyAlpha:
            return 2;
        case truecolourAlpha:
            return 4;
        default:
            return 0;
    }
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t colourType = 0;
    int channels = 0;
};

struct Chunks {
    Header header;
    bool haveHeader = false;
    std::vector<std::array<std::uint8_t, 4>> palette;  // red, green, blue, alpha
    // Colour that tRNS marks transparent in greyscale and truecolour images.
    std::optional<std::array<std::uint16_t, 3>> transparentKey;
    std::vector<std::uint8_t> compressed;
};

bool fail(std::string& error, const char* why) {
    error = why;
    return false;
}

bool readHeader(std::span<const std::uint8_t> data, Header& header, std::string& error) {
    if (data.size() != 13) return fail(error, "PNG header has the wrong length");
    header.width = readBigEndian32(data.data());
    header.height = readBigEndian32(data.data() + 4);
    const std::uint8_t bitDepth = data[8];
    header.colourType = data[9];
    if (header.width == 0 || header.height == 0) return fail(error, "PNG image is empty");
    if (header.width > static_cast<std::uint32_t>(kMaxPngEdge) ||
        header.height > static_cast<std::uint32_t>(kMaxPngEdge) ||
        std::uint64_t{header.width} * header.height > kMaxPngPixels) {
        return fail(error, "PNG image is too large");
    }
    header.channels = channelsOf(header.colourType);
    if (header.channels == 0) return fail(error, "PNG colour type is invalid");
    if (bitDepth != 8) return fail(error, "PNG bit depth is not supported");
    if (data[10] != 0 || data[11] != 0) return fail(error, "PNG compression or filter method is invalid");
    if (data[12] != 0) return fail(error, "Interlaced PNG images are not supported");
    return true;
}

bool readPalette(std::span<const std::uint8_t> data, Chunks& chunks, std::string& error) {
    if (data.empty() || data.size() % 3 != 0 || data.size() > 3 * 256 || !chunks.palette.empty()) {
        return fail(error, "PNG palette is invalid");
    }
    for (std::size_t i = 0; i < data.size(); i += 3) {
        chunks.palette.push_back({data[i], data[i + 1], data[i + 2], 255});
    }
    return true;
}

bool readTransparency(std::span<const std::uint8_t> data, Chunks& chunks, std::string& error) {
    switch (chunks.header.colourType) {
        case palette:
            if (chunks.palette.empty() || data.size() > chunks.palette.size()) {
                return fail(error, "PNG transparency does not fit the palette");
            }
            for (std::size_t i = 0; i < data.size(); ++i) chunks.palette[i][3] = data[i];
            return true;
        case grey:
            if (data.size() != 2) return fail(error, "PNG transparency is invalid");
            chunks.transparentKey =
                std::array<std::uint16_t, 3>{static_cast<std::uint16_t>((data[0] << 8) | data[1]), 0, 0};
            return true;
        case truecolour:
            if (data.size() != 6) return fail(error, "PNG transparency is invalid");
            chunks.transparentKey = std::array<std::uint16_t, 3>{static_cast<std::uint16_t>((data[0] << 8) | data[1]),
                                                                 static_cast<std::uint16_t>((data[2] << 8) | data[3]),
                                                                 static_cast<std::uint16_t>((data[4] << 8) | data[5])};
            return true;
        default:
            return fail(error, "PNG transparency is not allowed for this colour type");
    }
}

bool readChunks(std::span<const std::uint8_t> bytes, Chunks& chunks, std::string& error) {
    if (bytes.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) {
        return fail(error, "Not a PNG file");
    }
    std::size_t at = kSignature.size();
    bool idatSeen = false;
    bool idatEnded = false;
    while (true) {
        if (bytes.size() - at < 12) return fail(error, "PNG file is truncated");
        const std::uint32_t length = readBigEndian32(bytes.data() + at);
        if (length > 0x7FFFFFFFu || bytes.size() - at - 12 < length) {
            return fail(error, "PNG chunk is truncated");
        }
        const auto typed = bytes.subspan(at + 4, 4 + std::size_t{length});
        const auto data = bytes.subspan(at + 8, length);
        const std::uint32_t storedCrc = readBigEndian32(bytes.data() + at + 8 + length);
        if (crc32(typed) != storedCrc) return fail(error, "PNG chunk checksum mismatch");
        const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        at += 12 + std::size_t{length};

        if (!chunks.haveHeader) {
            if (type != "IHDR") return fail(error, "PNG file does not start with its header");
            if (!readHeader(data, chunks.header, error)) return false;
            chunks.haveHeader = true;
            continue;
        }
        if (type == "IEND") break;
        if (type == "IDAT") {
            if (idatEnded) return fail(error, "PNG image data is not contiguous");
            idatSeen = true;
            chunks.compressed.insert(chunks.compressed.end(), data.begin(), data.end());
            continue;
        }
        if (idatSeen) idatEnded = true;
        if (type == "IHDR") return fail(error, "PNG file has a second header");
        if (type == "PLTE") {
            if (idatSeen) return fail(error, "PNG palette follows the image data");
            if (!readPalette(data, chunks, error)) return false;
            continue;
        }
        if (type == "tRNS") {
            if (idatSeen) return fail(error, "PNG transparency follows the image data");
            if (!readTransparency(data, chunks, error)) return false;
            continue;
        }
        // Bit 5 of the first type byte clear marks a chunk a reader must understand.
        if ((typed[0] & 0x20) == 0) return fail(error, "PNG file has an unknown critical chunk");
    }
    if (!idatSeen) return fail(error, "PNG file has no image data");
    if (chunks.header.colourType == palette && chunks.palette.empty()) {
        return fail(error, "PNG palette is missing");
    }
    return true;
}

bool inflateZlib(std::span<const std::uint8_t> stream, std::size_t expected, std::vector<std::uint8_t>& output,
                 std::string& error) {
    if (stream.size() < 6) return fail(error, "PNG image data is truncated");
    const std::uint8_t method = stream[0];
    const std::uint8_t flags = stream[1];
    if ((method & 0x0F) != 8 || (method >> 4) > 7 || ((method << 8) | flags) % 31 != 0 || (flags & 0x20) != 0) {
        return fail(error, "PNG image data has an invalid zlib header");
    }
    std::string inflateError;
    if (!inflate(stream.subspan(2, stream.size() - 6), expected, output, inflateError)) {
        error = "PNG image data is damaged: " + inflateError;
        return false;
    }
    if (output.size() != expected) return fail(error, "PNG image data has the wrong size");
    if (adler32(output) != readBigEndian32(stream.data() + stream.size() - 4)) {
        return fail(error, "PNG image data checksum mismatch");
    }
    return true;
}

// Undoes the per-row filters in place; the filter bytes stay where they are.
bool unfilter(std::vector<std::uint8_t>& data, std::size_t rowBytes, std::size_t rows, std::size_t pixelBytes,
              std::string& error) {
    const std::size_t stride = rowBytes + 1;
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = data.data() + y * stride + 1;
        const std::uint8_t* above = y > 0 ? data.data() + (y - 1) * stride + 1 : nullptr;
        const std::uint8_t filter = row[-1];
        for (std::size_t x = 0; x < rowBytes; ++x) {
            const int left = x >= pixelBytes ? row[x - pixelBytes] : 0;
            const int up = above ? above[x] : 0;
            const int upLeft = (above && x >= pixelBytes) ? above[x - pixelBytes] : 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    row[x] = static_cast<std::uint8_t>(row[x] + left);
                    break;
                case 2:
                    row[x] = static_cast<std::uint8_t>(row[x] + up);
                    break;
                case 3:
                    row[x] = static_cast<std::uint8_t>(row[x] + ((left + up) >> 1));
                    break;
                case 4:
                    row[x] = static_cast<std::uint8_t>(row[x] + paethPredictor(left, up, upLeft));
                    break;
                default:
                    return fail(error, "PNG row filter is invalid");
            }
        }
    }
    return true;
}

bool expandPixels(const Chunks& chunks, const std::vector<std::uint8_t>& data, RgbaImage& image, std::string& error) {
    const Header& header = chunks.header;
    const std::size_t rowBytes = std::size_t{header.width} * header.channels;
    image.width = static_cast<std::int32_t>(header.width);
    image.height = static_cast<std::int32_t>(header.height);
    image.pixels.resize(std::size_t{header.width} * header.height * 4);
    std::uint8_t* out = image.pixels.data();
    for (std::size_t y = 0; y < header.height; ++y) {
        const std::uint8_t* row = data.data() + y * (rowBytes + 1) + 1;
        for (std::size_t x = 0; x < header.width; ++x, out += 4) {
            const std::uint8_t* in = row + x * header.channels;
            switch (header.colourType) {
                case grey:
                    out[0] = out[1] = out[2] = in[0];
                    out[3] = (chunks.transparentKey && (*chunks.transparentKey)[0] == in[0]) ? 0 : 255;
                    break;
                case truecolour:
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = (chunks.transparentKey && (*chunks.transparentKey)[0] == in[0] &&
                              (*chunks.transparentKey)[1] == in[1] && (*chunks.transparentKey)[2] == in[2])
                                 ? 0
                                 : 255;
                    break;
                case palette: {
                    if (in[0] >= chunks.palette.size()) return fail(error, "PNG palette index is out of range");
                    const auto& entry = chunks.palette[in[0]];
                    std::copy(entry.begin(), entry.end(), out);
                    break;
                }
                case greyAlpha:
                    out[0] = out[1] = out[2] = in[0];
                    out[3] = in[1];
                    break;
                default:
                    std::copy(in, in + 4, out);
                    break;
            }
        }
    }
    return true;
}

}  // namespace

std::optional<RgbaImage> decodePng(std::span<const std::uint8_t> bytes, std::string& error) {
    Chunks chunks;
    if (!readChunks(bytes, chunks, error)) return std::nullopt;
    const Header& header = chunks.header;
    const std::size_t pixelBytes = static_cast<std::size_t>(header.channels);
    const std::size_t rowBytes = std::size_t{header.width} * pixelBytes;
    const std::size_t expected = (rowBytes + 1) * header.height;
    std::vector<std::uint8_t> data;
    if (!inflateZlib(chunks.compressed, expected, data, error)) return std::nullopt;
    if (!unfilter(data, rowBytes, header.height, pixelBytes, error)) return std::nullopt;
    RgbaImage image;
    if (!expandPixels(chunks, data, image, error)) return std::nullopt;
    error.clear();
    return image;
}

}  // namespace morvi::codec
