#include "topology/encoding/content_key.h"

#include "core/codec/crc32c.h"

namespace morvi::topology {

namespace {

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t prime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t prime5 = 0x27D4EB2F165667C5ULL;

std::uint64_t rotateLeft(std::uint64_t x, int r) noexcept {
    return (x << r) | (x >> (64 - r));
}

std::uint64_t load64(const std::uint8_t* p) noexcept {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

std::uint32_t load32(const std::uint8_t* p) noexcept {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{p[i]} << (8 * i);
    return v;
}

std::uint64_t round(std::uint64_t acc, std::uint64_t input) noexcept {
    acc += input * prime2;
    return rotateLeft(acc, 31) * prime1;
}

std::uint64_t mergeRound(std::uint64_t acc, std::uint64_t value) noexcept {
    acc ^= round(0, value);
    return acc * prime1 + prime4;
}

}  // namespace

std::uint64_t xxh64Digest(std::span<const std::uint8_t> bytes) noexcept {
    const std::uint8_t* p = bytes.data();
    const std::size_t length = bytes.size();
    const std::uint8_t* const end = p + length;
    std::uint64_t hash = 0;
    if (length >= 32) {
        std::uint64_t v1 = prime1 + prime2;
        std::uint64_t v2 = prime2;
        std::uint64_t v3 = 0;
        std::uint64_t v4 = 0 - prime1;
        const std::uint8_t* const limit = end - 32;
        do {
            v1 = round(v1, load64(p));
            v2 = round(v2, load64(p + 8));
            v3 = round(v3, load64(p + 16));
            v4 = round(v4, load64(p + 24));
            p += 32;
        } while (p <= limit);
        hash = rotateLeft(v1, 1) + rotateLeft(v2, 7) + rotateLeft(v3, 12) + rotateLeft(v4, 18);
        hash = mergeRound(hash, v1);
        hash = mergeRound(hash, v2);
        hash = mergeRound(hash, v3);
        hash = mergeRound(hash, v4);
    } else {
        hash = prime5;
    }
    hash += length;
    while (p + 8 <= end) {
        hash ^= round(0, load64(p));
        hash = rotateLeft(hash, 27) * prime1 + prime4;
        p += 8;
    }
    if (p + 4 <= end) {
        hash ^= std::uint64_t{load32(p)} * prime1;
        hash = rotateLeft(hash, 23) * prime2 + prime3;
        p += 4;
    }
    while (p < end) {
        hash ^= std::uint64_t{*p} * prime5;
        hash = rotateLeft(hash, 11) * prime1;
        ++p;
    }
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

document::persistence::ContentObjectKey encodedContentKey(std::span<const std::uint8_t> bytes) {
    return {xxh64Digest(bytes), bytes.size(), codec::crc32c(bytes)};
}

}  // namespace morvi::topology
