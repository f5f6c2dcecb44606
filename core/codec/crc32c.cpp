#include "core/codec/crc32c.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define MORVI_CRC32C_HAVE_SSE42 1
#endif

namespace morvi::codec {
namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;

using Table = std::array<std::uint32_t, 256>;

constexpr std::array<Table, 8> makeSlicingTables() {
    std::array<Table, 8> tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t reg = i;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 1u) ? (reg >> 1) ^ kPolynomial : reg >> 1;
        }
        tables[0][i] = reg;
    }
    for (std::size_t t = 1; t < 8; ++t) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[t - 1][i];
            tables[t][i] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

constexpr std::array<Table, 8> kTables = makeSlicingTables();

// Product of two polynomials modulo the CRC polynomial, both in reflected form
// (0x80000000 is the constant term).
constexpr std::uint32_t multiplyModulo(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t bit = 0x80000000u; a != 0; bit >>= 1) {
        if (a & bit) {
            product ^= b;
            a ^= bit;
        }
        b = (b & 1u) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(2^n) modulo the polynomial. The sequence repeats with period 31, not 32,
// so indexing a 32-entry table "modulo 32" gives wrong factors from n = 32 on.
// A 64-bit length in bytes needs n up to 63 + 3, so the table simply covers
// every exponent that can occur and no reduction of n is needed at all.
constexpr std::size_t kPowerCount = 67;

constexpr std::array<std::uint32_t, kPowerCount> makePowerTable() {
    std::array<std::uint32_t, kPowerCount> powers{};
    powers[0] = 0x40000000u;  // x^1
    for (std::size_t n = 1; n < kPowerCount; ++n) {
        powers[n] = multiplyModulo(powers[n - 1], powers[n - 1]);
    }
    return powers;
}

constexpr std::array<std::uint32_t, kPowerCount> kPowers = makePowerTable();
static_assert(kPowers[5] == kPolynomial, "x^32 reduces to the polynomial");
static_assert(kPowers[31] == kPowers[0], "x^(2^n) has period 31 for this polynomial");

// x^(8*bytes): the factor that shifts a CRC register over that many zero bytes.
constexpr std::uint32_t powerForBytes(std::uint64_t bytes) {
    std::uint32_t factor = 0x80000000u;
    for (std::size_t n = 3; bytes != 0; ++n, bytes >>= 1) {
        if (bytes & 1u) factor = multiplyModulo(factor, kPowers[n]);
    }
    return factor;
}

inline std::uint32_t loadLittle32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap32(v);
    }
    return v;
}

std::uint32_t updateRegisterPortable(std::uint32_t reg, const std::uint8_t* p, std::size_t n) {
    const auto& t = kTables;
    while (n >= 8) {
        reg ^= loadLittle32(p);
        const std::uint32_t high = loadLittle32(p + 4);
        reg = t[7][reg & 0xFFu] ^ t[6][(reg >> 8) & 0xFFu] ^ t[5][(reg >> 16) & 0xFFu] ^ t[4][reg >> 24] ^
              t[3][high & 0xFFu] ^ t[2][(high >> 8) & 0xFFu] ^ t[1][(high >> 16) & 0xFFu] ^ t[0][high >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) {
        reg = (reg >> 8) ^ t[0][(reg ^ *p++) & 0xFFu];
    }
    return reg;
}

#ifdef MORVI_CRC32C_HAVE_SSE42

// Three independent streams hide the three-cycle latency of the crc32
// instruction; their registers are merged by shifting over the stripes that
// follow them. The shifts are multiplications by constants, done through
// byte tables so a merge costs a few lookups instead of a bit-serial product.
constexpr std::size_t kStripe = 512;

using ShiftTables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr ShiftTables makeShiftTables(std::uint32_t factor) {
    ShiftTables tables{};
    for (std::uint32_t j = 0; j < 4; ++j) {
        for (std::uint32_t i = 0; i < 256; ++i) tables[j][i] = multiplyModulo(factor, i << (8 * j));
    }
    return tables;
}

constexpr ShiftTables kShiftOneStripe = makeShiftTables(powerForBytes(kStripe));
constexpr ShiftTables kShiftTwoStripes = makeShiftTables(powerForBytes(2 * kStripe));

inline std::uint32_t shiftWith(const ShiftTables& t, std::uint32_t v) {
    return t[0][v & 0xFFu] ^ t[1][(v >> 8) & 0xFFu] ^ t[2][(v >> 16) & 0xFFu] ^ t[3][v >> 24];
}

__attribute__((target("sse4.2"))) std::uint32_t updateRegisterHardware(std::uint32_t reg, const std::uint8_t* p,
                                                                       std::size_t n) {
    while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 7u) != 0) {
        reg = _mm_crc32_u8(reg, *p++);
        --n;
    }
    while (n >= 3 * kStripe) {
        std::uint64_t a = reg;
        std::uint64_t b = 0;
        std::uint64_t c = 0;
        const std::uint8_t* pa = p;
        const std::uint8_t* pb = p + kStripe;
        const std::uint8_t* pc = p + 2 * kStripe;
        for (std::size_t i = 0; i < kStripe; i += 8) {
            std::uint64_t wa, wb, wc;
            std::memcpy(&wa, pa + i, 8);
            std::memcpy(&wb, pb + i, 8);
            std::memcpy(&wc, pc + i, 8);
            a = _mm_crc32_u64(a, wa);
            b = _mm_crc32_u64(b, wb);
            c = _mm_crc32_u64(c, wc);
        }
        reg = shiftWith(kShiftTwoStripes, static_cast<std::uint32_t>(a)) ^
              shiftWith(kShiftOneStripe, static_cast<std::uint32_t>(b)) ^ static_cast<std::uint32_t>(c);
        p += 3 * kStripe;
        n -= 3 * kStripe;
    }
    std::uint64_t wide = reg;
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        wide = _mm_crc32_u64(wide, w);
        p += 8;
        n -= 8;
    }
    reg = static_cast<std::uint32_t>(wide);
    while (n-- > 0) {
        reg = _mm_crc32_u8(reg, *p++);
    }
    return reg;
}

bool hardwareAvailable() {
    static const bool available = __builtin_cpu_supports("sse4.2");
    return available;
}

#endif

}  // namespace

std::uint32_t crc32cUpdatePortable(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    return ~updateRegisterPortable(~crc, bytes.data(), bytes.size());
}

std::uint32_t crc32cUpdate(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return crc;
#ifdef MORVI_CRC32C_HAVE_SSE42
    if (hardwareAvailable()) {
        return ~updateRegisterHardware(~crc, bytes.data(), bytes.size());
    }
#endif
    return ~updateRegisterPortable(~crc, bytes.data(), bytes.size());
}

std::uint32_t crc32c(std::span<const std::uint8_t> bytes) { return crc32cUpdate(0, bytes); }

std::uint32_t crc32cCombine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) {
    return multiplyModulo(powerForBytes(lengthB), crcA) ^ crcB;
}

}  // namespace morvi::codec
