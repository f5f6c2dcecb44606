#pragma once

// The output of the published SplitMix64 generator for one state: the
// golden-ratio increment, then two xor-shift-and-multiply steps and a final
// xor-shift. Identity derivations fold words through it, so its values are
// part of stored identities and must never change.

#include <cstdint>

namespace morvi::geometry {

[[nodiscard]] constexpr std::uint64_t splitMix64(std::uint64_t x) noexcept {
    std::uint64_t z = x + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace morvi::geometry
