#pragma once
// The PNG Paeth predictor, shared by the encoder's filter choice and the
// reader's unfiltering so that both predict the same byte.

#include <cstdint>
#include <cstdlib>

namespace morvi::codec {

// Of left (a), up (b) and upper-left (c), the one nearest a + b - c; ties
// prefer a, then b.
[[nodiscard]] inline std::uint8_t paethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

}  // namespace morvi::codec
