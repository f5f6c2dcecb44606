#pragma once

// One-ulp outward steps of the certified arithmetic. The processor's rounding
// mode is never touched: every bound is computed in round-to-nearest and then
// pushed one representable double away from the exact result.

#include <bit>
#include <cstdint>
#include <limits>

namespace morvi::geometry {
struct PatchInterval;
}

namespace morvi::topology {

[[noreturn]] void throwNonFinitePatchArithmetic();
[[noreturn]] void throwPatchProductOverflow();

// Stepping the bit pattern is exact for every finite double and much cheaper
// than a library call; these two steps are the inner loop of every enclosure.
inline bool isNonFiniteBits(std::uint64_t bits) { return (bits & 0x7ff0000000000000ULL) == 0x7ff0000000000000ULL; }

// The next double below x; 0 gives the negative smallest subnormal.
inline double nextBelow(double x) {
    auto bits = std::bit_cast<std::uint64_t>(x);
    if (isNonFiniteBits(bits)) throwNonFinitePatchArithmetic();
    if (x == 0.0) return -std::numeric_limits<double>::denorm_min();
    bits = (x > 0.0) ? bits - 1 : bits + 1;
    return std::bit_cast<double>(bits);
}

// The next double above x; 0 gives the smallest positive subnormal.
inline double nextAbove(double x) {
    auto bits = std::bit_cast<std::uint64_t>(x);
    if (isNonFiniteBits(bits)) throwNonFinitePatchArithmetic();
    if (x == 0.0) return std::numeric_limits<double>::denorm_min();
    bits = (x > 0.0) ? bits + 1 : bits - 1;
    return std::bit_cast<double>(bits);
}

// Product of two closed intervals from its four end products, refused when any
// of them is infinite or not a number.
geometry::PatchInterval intervalProduct(const geometry::PatchInterval& a, const geometry::PatchInterval& b);

}  // namespace morvi::topology
