#pragma once

// The fixed tables of RFC 1951 shared by the compressor and the decoder.

#include <array>
#include <cstdint>

namespace morvi::codec::deflate_tables {

inline constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
inline constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

inline constexpr unsigned kLiteralLengthSymbols = 286;
inline constexpr unsigned kDistanceSymbols = 30;
inline constexpr unsigned kEndOfBlock = 256;

// Length code index (0..28) of each match length 3..258, indexed by length.
constexpr std::array<std::uint8_t, 259> makeLengthCodeIndex() {
    std::array<std::uint8_t, 259> index{};
    for (unsigned code = 0; code < 29; ++code) {
        const unsigned first = kLengthBase[code];
        const unsigned last = code + 1 < 29 ? kLengthBase[code + 1] : 259;
        for (unsigned len = first; len < last && len < 259; ++len) {
            index[len] = static_cast<std::uint8_t>(code);
        }
    }
    // 258 has its own code even though 227 + 31 would reach it.
    index[258] = 28;
    return index;
}
inline constexpr std::array<std::uint8_t, 259> kLengthCodeIndex = makeLengthCodeIndex();

// The last distance code whose base does not exceed the distance.
inline unsigned distanceCode(unsigned distance) {
    unsigned low = 0;
    unsigned high = 30;
    while (high - low > 1) {
        const unsigned mid = (low + high) / 2;
        if (kDistanceBase[mid] <= distance) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return low;
}

}  // namespace morvi::codec::deflate_tables
