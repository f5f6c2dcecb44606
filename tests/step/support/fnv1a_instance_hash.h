#pragma once
// 64-bit FNV-1a over an identifier's eight bytes, least significant first:
// the hash a file could steer, for making identifiers that collide in a
// power-of-two table.

#include <cstdint>

namespace morvi::step::test {

inline std::uint64_t fnv1aOfInstanceId(std::uint64_t key) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (int i = 0; i < 8; ++i) {
        hash ^= (key >> (8 * i)) & 0xffU;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace morvi::step::test
