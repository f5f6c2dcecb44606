// PNG files reach the reader from the program's resources today and from
// users' files later: any bytes must decode or be refused, never crash.
//
// Almost every mutation of a real file breaks a chunk's CRC-32, which the
// reader checks first; so each input is read once as it is and once with the
// CRC of every complete chunk made right, which lets mutations reach the
// header checks, the inflater and the filters.
#include "core/codec/png_reader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/codec/png.h"

namespace {

void decodeAndCheck(std::span<const std::uint8_t> bytes) {
    std::string error;
    const auto image = morvi::codec::decodePng(bytes, error);
    if (image) {
        const std::size_t expected =
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4;
        if (image->pixels.size() != expected) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
}

std::uint32_t readBigEndian32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// Rewrites the CRC of each chunk from the signature on, up to the first chunk
// that runs past the end. True when anything changed.
bool repairChunkCrcs(std::vector<std::uint8_t>& bytes) {
    bool changed = false;
    std::size_t at = 8;
    while (bytes.size() >= at + 12) {
        const std::uint32_t length = readBigEndian32(bytes.data() + at);
        if (length > bytes.size() - at - 12) break;
        const auto typed = std::span<const std::uint8_t>(bytes).subspan(at + 4, 4 + std::size_t{length});
        const std::uint32_t crc = morvi::codec::crc32(typed);
        std::uint8_t* stored = bytes.data() + at + 8 + length;
        const std::uint8_t fixed[4] = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                                       static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
        for (int i = 0; i < 4; ++i) {
            changed |= stored[i] != fixed[i];
            stored[i] = fixed[i];
        }
        at += 12 + std::size_t{length};
    }
    return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    decodeAndCheck(input);
    std::vector<std::uint8_t> repaired(input.begin(), input.end());
    if (repairChunkCrcs(repaired)) decodeAndCheck(repaired);
    return 0;
}
