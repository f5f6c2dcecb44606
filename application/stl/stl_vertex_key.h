#pragma once
// The key under which mesh export joins vertices: the three coordinates
// exactly, compared bit for bit, with zero always positive so that -0 and 0
// meet.

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace morvi::application {

struct StlVertexKey {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // Folds -0 into +0; every other value, NaN included, keeps its bits.
    [[nodiscard]] static StlVertexKey of(double x, double y, double z) noexcept {
        return {x == 0.0 ? 0.0 : x, y == 0.0 ? 0.0 : y, z == 0.0 ? 0.0 : z};
    }

    friend bool operator==(const StlVertexKey& a, const StlVertexKey& b) noexcept {
        return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
               std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
               std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
    }
};

// FNV-style mixing of the three bit patterns with a shift folding the high
// bits down, since hash tables index by the low bits.
struct StlVertexKeyHash {
    [[nodiscard]] std::uint64_t operator()(const StlVertexKey& key) const noexcept {
        std::uint64_t h = 0x14650fb0739d0383ULL;
        for (const double field : {key.x, key.y, key.z}) {
            h ^= std::bit_cast<std::uint64_t>(field);
            h *= 0x100000001b3ULL;
            h ^= h >> 29;
        }
        return h;
    }
};

}  // namespace morvi::application
