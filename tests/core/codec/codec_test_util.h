#pragma once

// Shared helpers of the codec tests: fixtures and deterministic inputs.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_data.h"

namespace morvi::codec::test {

inline std::vector<std::uint8_t> readFixture(const std::string& relative) {
    std::ifstream in(morvi::test::testDataFolder() / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

inline std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Doubles and small integers, the shape of an encoded solid.
inline std::vector<std::uint8_t> brepLikeBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out;
    out.reserve(n + 16);
    std::uint32_t id = 1;
    while (out.size() < n) {
        const double coordinate = static_cast<int>(rng() % 2000) * 0.25 - 250.0;
        const auto* p = reinterpret_cast<const std::uint8_t*>(&coordinate);
        out.insert(out.end(), p, p + 8);
        const std::uint32_t reference = id++ / 3;
        const auto* q = reinterpret_cast<const std::uint8_t*>(&reference);
        out.insert(out.end(), q, q + 4);
    }
    out.resize(n);
    return out;
}

}  // namespace morvi::codec::test
